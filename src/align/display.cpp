/*
 * Turns alignment columns into the five-line text blocks. walk_alignment() calls one callback per
 * stretch; the gapped stretches go through a traceback and the ungapped ones through a plain loop,
 * and both end in display_column(), which picks letters, labels and symbol for
 * display_add_column(). The block under construction lives in file-wide buffers, so it carries
 * over from one stretch to the next and the calls must come in column order. A full block prints
 * itself; the last, partly filled one needs display_flush().
 */
#include "align/display.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "align/traceback.h"
#include "core/ma.h"
#include "core/config.h"
#include "sequence/sequence_data.h"

namespace {

// The three gapped stretches (arguments as in traceback.h after chunk1 and
// reverse of the alignment). They add columns but never flush. Each returns 0.
int display_left_alignment_SG_Border_noflush(int chunk1, int reverse,
                                             const unsigned char* seq1, int from1, int len1,
                                             const unsigned char* seq2, int from2, int len2);
int display_alignment_SG_Border_noflush(int chunk1, int reverse,
                                        const unsigned char* seq1, int from1, int len1,
                                        const unsigned char* seq2, int from2, int len2);
int display_right_alignment_SG_Border_noflush(int chunk1, int reverse,
                                              const unsigned char* seq1, int from1, int len1,
                                              const unsigned char* seq2, int from2, int len2);

// The block being filled: first labels, first letters, symbols, second
// letters, second labels. Unused places hold 0.
enum { LINE_LABEL1 = 0, LINE_LETTER1, LINE_SYMBOL, LINE_LETTER2, LINE_LABEL2, LINE_COUNT };
// The extra place takes the terminating 0, which a full block needs at index 80.
char g_lines[LINE_COUNT][DISPLAY_WIDTH + 1];
// Next free column. It stays within 0..79 between calls, because display_add_column() flushes on
// reaching 80.
int g_columns = 0;

// x and y are letter codes, the same ones that index Parameters.alphabet, not characters.
char pair_symbol(int x, int y) {
  const PairKind kind = pair_kind(x, y);
  if (kind == PAIR_SAME) return '|';
  return kind == PAIR_TRANSITION ? ':' : '.';
}

// A label "|value" starts at the column of every letter whose position is a
// multiple of 10 and fits in the line; other places get a space unless the
// tail of an earlier label is there.
void put_label(char* line, int col, int has_letter, int value) {
  // The label takes one place more than its digits, so the strict comparison keeps it within
  // column 79. Value 120 at column 76 gives 3 + 76 = 79 and fills columns 76 to 79; at column 77
  // it is left out.
  if (has_letter && value % 10 == 0 && decimal_digits(value) + col < DISPLAY_WIDTH) {
    char text[16];
    int length = std::snprintf(text, sizeof text, "|%d", value);
    std::memcpy(line + col, text, static_cast<size_t>(length));
    return;
  }
  // A 0 left here would end the printed line early, hiding the labels to its right.
  if (line[col] == 0) line[col] = ' ';
}

// A label line that runs past the last column loses that label and the
// space before it.
void cut_label_line(char* line, int n) {
  // Something at index n means that a label is longer than the columns that followed its start.
  // This happens only in a partly filled block, as put_label() never writes index 80.
  if (line[n] == 0) return;
  int start = n - 1;
  while (start > 0 && line[start] != '|') start--;
  int cut = start - 1;
  while (cut >= 0 && line[cut] != ' ') cut--;
  // With n = 12 and "|100" starting at column 10, index 12 is in use, start is 10 and the space at
  // 9 becomes the end of the line. When no space comes before the label, the whole line becomes
  // empty.
  line[cut >= 0 ? cut : 0] = 0;
}

struct DisplayState {
  int chunk1;
  int reverse;
  const unsigned char* seq1;
  const unsigned char* seq2;
};

// Label of first-sequence position p: counted on the forward strand of the
// first file's record when the alignment is on the reverse strand.
int first_label(const DisplayState* s, int p) {
  // p counts from 0 and labels from 1. In a record of 100 letters, p = 0 is labelled 1 on the
  // forward strand and 100 on the reverse one, where p = 99 is labelled 1.
  return s->reverse ? seqdata[0].chunksize[s->chunk1] - p : p + 1;
}

void display_column(void* state, const AlignmentColumn* column) {
  const DisplayState* s = static_cast<const DisplayState*>(state);
  const char* alphabet = Parameters.alphabet;
  // A gap column reads only the letter it holds.
  int x = column->type != COLUMN_GAP2 ? s->seq1[column->pos1] : 0;
  int y = column->type != COLUMN_GAP1 ? s->seq2[column->pos2] : 0;
  // The label value 0 beside a '-' is not printed: put_label() is told that there is no letter.
  // Without that check 0 would pass as a multiple of 10 and show up as "|0".
  if (column->type == COLUMN_PAIR)
    display_add_column(alphabet[x], first_label(s, column->pos1), pair_symbol(x, y),
                       alphabet[y], column->pos2 + 1);
  else if (column->type == COLUMN_GAP1)
    display_add_column(alphabet[x], first_label(s, column->pos1), ' ', '-', 0);
  else
    display_add_column('-', 0, ' ', alphabet[y], column->pos2 + 1);
}

const StretchTexts kLeftTexts = {"display_left_alignment_SG_Border_noflush()", nullptr};
const StretchTexts kMiddleTexts = {"display_alignment_SG_Border_noflush()",
                                   "display_alignment_SG_Border_noflush()"};
const StretchTexts kRightTexts = {"display_right_alignment_SG_Border_noflush()",
                                  "display_right_alignment_SG_Border_noflush()"};

void walk_left(void* state, int from1, int len1, int from2, int len2) {
  DisplayState* s = static_cast<DisplayState*>(state);
  display_left_alignment_SG_Border_noflush(s->chunk1, s->reverse, s->seq1, from1, len1,
                                           s->seq2, from2, len2);
}

void walk_ungapped(void* state, int from1, int from2, int size) {
  DisplayState* s = static_cast<DisplayState*>(state);
  display_ungapped(s->chunk1, s->reverse, s->seq1, from1, s->seq2, from2, size);
}

void walk_middle(void* state, int from1, int len1, int from2, int len2) {
  DisplayState* s = static_cast<DisplayState*>(state);
  display_alignment_SG_Border_noflush(s->chunk1, s->reverse, s->seq1, from1, len1, s->seq2,
                                      from2, len2);
}

void walk_right(void* state, int from1, int len1, int from2, int len2) {
  DisplayState* s = static_cast<DisplayState*>(state);
  display_right_alignment_SG_Border_noflush(s->chunk1, s->reverse, s->seq1, from1, len1,
                                            s->seq2, from2, len2);
}

// Left, middle and right callbacks have the same signature, so a swap here would compile and go
// unnoticed.
const WalkSteps kDisplaySteps = {walk_left, walk_ungapped, walk_middle, walk_right};

}  // namespace

void display_alignment_SG_MA(const unsigned char* seq1, const unsigned char* seq2,
                             const MA* ma) {
  // Expects an empty block: columns still waiting from earlier calls would be printed in front of
  // this alignment.
  DisplayState state{ma->chunk1, ma->reverse, seq1, seq2};
  walk_alignment(ma, 0, 1, &kDisplaySteps, &state);
  // From an empty block, 200 columns print as 80, 80 and 40, the last by this call. After exactly
  // 160 nothing is left and it prints nothing.
  display_flush();
}

// Leaves a partly filled block unprinted, so that the next stretch can continue on the same lines;
// a caller using it alone has to call display_flush() afterwards.
void display_ungapped(int chunk1, int reverse, const unsigned char* seq1, int from1,
                      const unsigned char* seq2, int from2, int size) {
  DisplayState state{chunk1, reverse, seq1, seq2};
  for (int t = 0; t < size; t++) {
    AlignmentColumn column{COLUMN_PAIR, MOVE_PAIR_FROM_PAIR, from1 + t, from2 + t};
    display_column(&state, &column);
  }
}

namespace {

int display_left_alignment_SG_Border_noflush(int chunk1, int reverse,
                                             const unsigned char* seq1, int from1, int len1,
                                             const unsigned char* seq2, int from2, int len2) {
  DisplayState state{chunk1, reverse, seq1, seq2};
  return traceback_left_stretch(seq1, from1, len1, seq2, from2, len2, &kLeftTexts,
                                display_column, &state);
}

int display_alignment_SG_Border_noflush(int chunk1, int reverse, const unsigned char* seq1,
                                        int from1, int len1, const unsigned char* seq2,
                                        int from2, int len2) {
  DisplayState state{chunk1, reverse, seq1, seq2};
  return traceback_middle_stretch(seq1, from1, len1, seq2, from2, len2, &kMiddleTexts,
                                  display_column, &state);
}

int display_right_alignment_SG_Border_noflush(int chunk1, int reverse,
                                              const unsigned char* seq1, int from1, int len1,
                                              const unsigned char* seq2, int from2, int len2) {
  DisplayState state{chunk1, reverse, seq1, seq2};
  return traceback_right_stretch(seq1, from1, len1, seq2, from2, len2, &kRightTexts,
                                 display_column, &state);
}

}  // namespace

void display_add_column(char first_letter, int first_label_value, char symbol,
                        char second_letter, int second_label_value) {
  int col = g_columns;
  // A '-' is what marks a side without a letter, so its label value is ignored.
  put_label(g_lines[LINE_LABEL1], col, first_letter != '-', first_label_value);
  put_label(g_lines[LINE_LABEL2], col, second_letter != '-', second_label_value);
  g_lines[LINE_LETTER1][col] = first_letter;
  g_lines[LINE_SYMBOL][col] = symbol;
  g_lines[LINE_LETTER2][col] = second_letter;
  g_columns += 1;
  if (g_columns == DISPLAY_WIDTH) display_flush();
}

void display_flush() {
  int n = g_columns;
  // Makes a repeated flush harmless: no empty block is printed.
  if (n < 1) return;
  // Must come before the loop below writes the 0 at index n, since a character there is the only
  // sign of an overrunning label.
  cut_label_line(g_lines[LINE_LABEL1], n);
  cut_label_line(g_lines[LINE_LABEL2], n);
  FILE* out = result_stream();
  for (int line = 0; line < LINE_COUNT; line++) {
    g_lines[line][n] = 0;
    std::fprintf(out, "%s\n", g_lines[line]);
  }
  std::fprintf(out, "\n");
  // Clears whole lines, not just the first n places: a cut label may have left characters beyond
  // n, and put_label() would take them for the tail of a label in the next block.
  std::memset(g_lines, 0, sizeof g_lines);
  g_columns = 0;
}

int decimal_digits(int v) {
  // The wider type lets the smallest int be negated without overflow.
  int64_t value = v;
  // Starts with the first digit, plus the sign if there is one. 120 is divided twice and gives 3;
  // -7 is not divided and gives 2.
  int digits = value < 0 ? 2 : 1;
  if (value < 0) value = -value;
  while (value >= 10) {
    value /= 10;
    digits++;
  }
  return digits;
}
