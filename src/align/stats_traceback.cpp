/*
 * Counts mismatches, gaps and trinucleotides over the columns of an alignment. walk_alignment
 * drives the steps in sequence order: tuples go through stats_ungapped, gapped stretches are
 * traced back into stats_column, and both bring their pair columns to count_pair. Three rolling
 * codes, for the first sequence, the second and the run of equal letters, live in
 * alignment_SG_stats_MA and pass from step to step by pointer. They depend on the order of the
 * columns, so the steps must not be reordered.
 */
#include "align/stats_traceback.h"

#include <cstdint>

#include "align/traceback.h"
#include "core/ma.h"
#include "core/feature.h"
#include "core/config.h"

namespace {

// The three gapped stretches (arguments as in traceback.h), counting into
// the rolls, ma and feature. Each returns 0.
int left_alignment_SG_stats_Border(const unsigned char* seq1, int from1, int len1,
                                   const unsigned char* seq2, int from2, int len2,
                                   int* first_roll, int* second_roll, int* same_roll,
                                   MA* ma, Feature* feature);
int alignment_SG_stats_Border_noflush(const unsigned char* seq1, int from1, int len1,
                                      const unsigned char* seq2, int from2, int len2,
                                      int* first_roll, int* second_roll, int* same_roll,
                                      MA* ma, Feature* feature);
int right_alignment_SG_stats_Border(const unsigned char* seq1, int from1, int len1,
                                    const unsigned char* seq2, int from2, int len2,
                                    int* first_roll, int* second_roll, int* same_roll,
                                    MA* ma, Feature* feature);

// Shifts a letter value into a rolling trinucleotide code. The top six bits
// of the reset value move out two by two, so the code is complete (0..63)
// from the third letter after a reset on.
int advance_roll(int roll, int value) {
  // With letter values 1, 2, 3 after a reset the code goes F0000001, C0000006, 1B in hexadecimal,
  // and 1B is 27 = 1*16 + 2*4 + 3. A further 0 gives 44 = 2*16 + 3*4 + 0, as the mask drops the
  // oldest letter. Values must lie in 0..3 to keep the digits apart. The shift is done unsigned
  // because the reset value is negative as an int.
  uint32_t r = ((static_cast<uint32_t>(roll) << 2) | static_cast<uint32_t>(value)) &
               0xFC00003Fu;
  return static_cast<int>(r);
}

// A code that still holds reset bits is negative as an int, so this test also keeps it from being
// used as a table index.
bool roll_complete(int roll) { return roll >= 0 && roll <= 63; }

void count_roll(int* roll, int value, int* table) {
  *roll = advance_roll(*roll, value);
  if (roll_complete(*roll)) table[*roll] += 1;
}

// One pair column: letters x (first sequence, position p1) and y.
void count_pair(int x, int y, int p1, int p2, int* first_roll, int* second_roll,
                int* same_roll, MA* ma, Feature* feature) {
  const PairKind kind = pair_kind(x, y);
  if (kind == PAIR_SAME) {
    count_roll(same_roll, Parameters.letter_code[x], feature->trinuc.same);
  } else {
    // The slot is the position in the sequence modulo 3, not a reading frame: p1 = 10 and p2 = 12
    // count in slots 1 and 0. Positions must not be negative, or the remainder would index before
    // the array.
    ma->mismatch_codon1[p1 % 3] += 1;
    ma->mismatch_codon2[p2 % 3] += 1;
    *same_roll = TRINUC_ROLL_RESET;
    // Whatever is neither the same nor a transition counts as a transversion, so the two counters
    // together grow by one per mismatch, just as each codon table does.
    if (kind == PAIR_TRANSITION)
      ma->transitions += 1;
    else
      ma->transversions += 1;
  }
  // These two rolls advance on mismatches as well, and both must have taken in this column before
  // the pair table is indexed below.
  count_roll(first_roll, Parameters.letter_code[x], feature->trinuc.first);
  count_roll(second_roll, Parameters.letter_code[y], feature->trinuc.second);
  // AAA (0) on either side never enters the pair table.
  if (*first_roll >= 1 && *first_roll <= 63 && *second_roll >= 1 && *second_roll <= 63)
    feature->trinuc.pairs[*first_roll][*second_roll] += 1;
}

struct StatsState {
  const unsigned char* seq1;
  const unsigned char* seq2;
  // Pointers, so that the StatsState each gapped stretch builds for itself continues the caller's
  // codes instead of starting new ones.
  int* first_roll;
  int* second_roll;
  int* same_roll;
  MA* ma;
  Feature* feature;
};

void stats_column(void* state, const AlignmentColumn* column) {
  StatsState* s = static_cast<StatsState*>(state);
  if (column->type == COLUMN_PAIR) {
    count_pair(s->seq1[column->pos1], s->seq2[column->pos2], column->pos1, column->pos2,
               s->first_roll, s->second_roll, s->same_roll, s->ma, s->feature);
    return;
  }
  *s->same_roll = TRINUC_ROLL_RESET;
  // The first and second rolls stay as they are: the letter in a gap column is not shifted in, and
  // a trinucleotide can join the pair columns on both sides of a gap.
  s->ma->gap_columns += 1;
  if (column->type == COLUMN_GAP1)
    s->ma->gap_bases1 += 1;
  else
    s->ma->gap_bases2 += 1;
  // Openings are told by the move code, not by the column before, because the left stretch
  // delivers the opening column last in its gap and the other stretches deliver it first. A gap of
  // 4 first-sequence letters adds 4 to gap_bases1 and 1 to gap_opens1.
  if (column->code == MOVE_OPEN1) s->ma->gap_opens1 += 1;
  if (column->code == MOVE_OPEN2) s->ma->gap_opens2 += 1;
}

const StretchTexts kLeftTexts = {"left_alignment_SG_stats_Border()", nullptr};
const StretchTexts kMiddleTexts = {"alignment_SG_stats_Border_noflush()",
                                   "alignment_SG_stats_Border_noflush()"};
const StretchTexts kRightTexts = {"right_alignment_SG_stats_Border()",
                                  "right_alignment_SG_stats_Border()"};

void walk_left(void* state, int from1, int len1, int from2, int len2) {
  StatsState* s = static_cast<StatsState*>(state);
  left_alignment_SG_stats_Border(s->seq1, from1, len1, s->seq2, from2, len2, s->first_roll,
                                 s->second_roll, s->same_roll, s->ma, s->feature);
}

void walk_ungapped(void* state, int from1, int from2, int size) {
  StatsState* s = static_cast<StatsState*>(state);
  stats_ungapped(s->seq1, from1, s->seq2, from2, size, s->first_roll, s->second_roll,
                 s->same_roll, s->ma, s->feature);
}

void walk_middle(void* state, int from1, int len1, int from2, int len2) {
  StatsState* s = static_cast<StatsState*>(state);
  alignment_SG_stats_Border_noflush(s->seq1, from1, len1, s->seq2, from2, len2,
                                    s->first_roll, s->second_roll, s->same_roll, s->ma,
                                    s->feature);
}

void walk_right(void* state, int from1, int len1, int from2, int len2) {
  StatsState* s = static_cast<StatsState*>(state);
  right_alignment_SG_stats_Border(s->seq1, from1, len1, s->seq2, from2, len2, s->first_roll,
                                  s->second_roll, s->same_roll, s->ma, s->feature);
}

const WalkSteps kStatsSteps = {walk_left, walk_ungapped, walk_middle, walk_right};

}  // namespace

int alignment_SG_stats_MA(const unsigned char* seq1, const unsigned char* seq2, int offset,
                          MA* ma, Feature* feature, int whole) {
  int first_roll = TRINUC_ROLL_RESET, second_roll = TRINUC_ROLL_RESET;
  int same_roll = TRINUC_ROLL_RESET;
  StatsState state{seq1, seq2, &first_roll, &second_roll, &same_roll, ma, feature};
  // The walk reads the tuples and end positions of ma while the steps write only its statistics
  // fields, so updating ma during the walk does not disturb it.
  walk_alignment(ma, offset, whole, &kStatsSteps, &state);
  return 0;
}

void stats_ungapped(const unsigned char* seq1, int from1, const unsigned char* seq2,
                    int from2, int size, int* first_roll, int* second_roll, int* same_roll,
                    MA* ma, Feature* feature) {
  // A size of 0 or less counts nothing and leaves the rolls unchanged.
  for (int t = 0; t < size; t++)
    count_pair(seq1[from1 + t], seq2[from2 + t], from1 + t, from2 + t, first_roll,
               second_roll, same_roll, ma, feature);
}

namespace {

int left_alignment_SG_stats_Border(const unsigned char* seq1, int from1, int len1,
                                   const unsigned char* seq2, int from2, int len2,
                                   int* first_roll, int* second_roll, int* same_roll,
                                   MA* ma, Feature* feature) {
  StatsState state{seq1, seq2, first_roll, second_roll, same_roll, ma, feature};
  // Columns are counted as they are traced, so those found before a failed consistency check stay
  // in the counts.
  return traceback_left_stretch(seq1, from1, len1, seq2, from2, len2, &kLeftTexts,
                                stats_column, &state);
}

int alignment_SG_stats_Border_noflush(const unsigned char* seq1, int from1, int len1,
                                      const unsigned char* seq2, int from2, int len2,
                                      int* first_roll, int* second_roll, int* same_roll,
                                      MA* ma, Feature* feature) {
  StatsState state{seq1, seq2, first_roll, second_roll, same_roll, ma, feature};
  // Here the codes are collected first; if the trace fails, a warning is printed and no column of
  // the stretch is counted, yet the result is still 0.
  return traceback_middle_stretch(seq1, from1, len1, seq2, from2, len2, &kMiddleTexts,
                                  stats_column, &state);
}

int right_alignment_SG_stats_Border(const unsigned char* seq1, int from1, int len1,
                                    const unsigned char* seq2, int from2, int len2,
                                    int* first_roll, int* second_roll, int* same_roll,
                                    MA* ma, Feature* feature) {
  StatsState state{seq1, seq2, first_roll, second_roll, same_roll, ma, feature};
  return traceback_right_stretch(seq1, from1, len1, seq2, from2, len2, &kRightTexts,
                                 stats_column, &state);
}

}  // namespace
