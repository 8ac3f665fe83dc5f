// Full-table traceback of a finished alignment and the walk over its columns.
//
// An alignment (MA) is walked left to right as: the left end stretch
// (left1.. and left2.. up to the first tuple, only when both lengths are
// positive), then for every tuple its pair columns followed, when another
// tuple follows, by the stretch up to that tuple (always, even empty), then
// the right end stretch (only when both lengths are positive).
//
// The gapped stretches are realigned over the banded lattice of the search
// kernel (see kernel.h), with full tables and without floor or give-up, and
// traced back from their far corner. Each column is handed to a consumer in
// sequence order together with its move code.
#pragma once

struct MA;

// What a column holds.
enum ColumnType {
  COLUMN_PAIR = 0,  // one letter of each sequence
  COLUMN_GAP1 = 1,  // a first-sequence letter facing a gap
  COLUMN_GAP2 = 2,  // a second-sequence letter facing a gap
};

// Move codes of a gapped stretch. "Before" is meant in the direction the
// stretch was computed: left to right between tuples and at the right end,
// right to left (from the first tuple) in the left end stretch.
enum MoveCode {
  MOVE_PAIR_FROM_PAIR = 1,
  MOVE_PAIR_FROM_GAP = 2,
  MOVE_OPEN1 = 3,    // gap column with a first-sequence letter, gap opened here
  MOVE_OPEN2 = 4,    // gap column with a second-sequence letter, gap opened here
  MOVE_EXTEND1 = 5,  // gap column with a first-sequence letter, gap continues
  MOVE_EXTEND2 = 6,  // gap column with a second-sequence letter, gap continues
};

// How the two letters of a pair column compare, upper and lower case alike
// and U counted as T.
enum PairKind { PAIR_SAME, PAIR_TRANSITION, PAIR_TRANSVERSION };

inline PairKind pair_kind(int x, int y) {
  int fx = x % 16, fy = y % 16;
  if (fx == 7) fx = 3;
  if (fy == 7) fy = 3;
  if (fx == fy) return PAIR_SAME;
  return (fx ^ fy) == 2 ? PAIR_TRANSITION : PAIR_TRANSVERSION;
}

struct AlignmentColumn {
  int type;  // ColumnType
  int code;  // MoveCode
  int pos1;  // first-sequence position (of the next first letter in a GAP2 column)
  int pos2;  // second-sequence position (of the next second letter in a GAP1 column)
};

// Receives the columns of a stretch, in sequence order.
using ColumnSink = void (*)(void* state, const AlignmentColumn* column);

// The names one stretch operation reports under: its warnings read
// "* Warning : \"<warning_name> N\"" (N = 1, 2, 3), and a failed code buffer
// names buffer_function (unused by the left end stretch, which has none).
struct StretchTexts {
  const char* warning_name;
  const char* buffer_function;
};

// The stretch between two tuples: seq1[from1 .. from1+len1-1] against
// seq2[from2 .. from2+len2-1], both ends fixed; from1/from2 are the ends of
// the preceding tuple. Returns 0.
int traceback_middle_stretch(const unsigned char* seq1, int from1, int len1,
                             const unsigned char* seq2, int from2, int len2,
                             const StretchTexts* texts, ColumnSink sink, void* state);

// The right end stretch: same arguments, from the end of the last tuple to
// the alignment's end. Returns 0.
int traceback_right_stretch(const unsigned char* seq1, int from1, int len1,
                            const unsigned char* seq2, int from2, int len2,
                            const StretchTexts* texts, ColumnSink sink, void* state);

// The left end stretch: the len1 and len2 letters before the starts
// from1/from2 of the first tuple, computed backwards from the tuple; the
// alignment's start (from1-len1, from2-len2) is emitted first, as a pair.
// Returns 0.
int traceback_left_stretch(const unsigned char* seq1, int from1, int len1,
                           const unsigned char* seq2, int from2, int len2,
                           const StretchTexts* texts, ColumnSink sink, void* state);

// The pieces of an alignment's walk, called in sequence order. Positions
// are 0-based offsets into the consumer's letter arrays.
struct WalkSteps {
  // Left end stretch: the len letters before the first tuple's starts.
  void (*left)(void* state, int from1, int len1, int from2, int len2);
  // One tuple's size pair columns from (from1, from2).
  void (*ungapped)(void* state, int from1, int from2, int size);
  // Stretch between two tuples, starting at the end of the first one.
  void (*middle)(void* state, int from1, int len1, int from2, int len2);
  // Right end stretch, starting at the end of the last tuple.
  void (*right)(void* state, int from1, int len1, int from2, int len2);
};

// Walks ma: with whole = 0 only the tuples' columns. offset is added to every
// first-sequence tuple position. Stretches of negative length (overlapping
// tuples) are skipped.
void walk_alignment(const MA* ma, int offset, int whole, const WalkSteps* steps,
                    void* state);
