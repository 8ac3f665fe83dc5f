/*
 * Gathers the columns of one alignment into a vector. alignment_columns() gives walk_alignment()
 * four callbacks and a Collector; the gapped ones run a traceback that hands its columns to
 * keep_column(), the ungapped one builds its own. All append to one vector, so its order is the
 * order of the calls.
 */
#include "align/columns.h"

namespace {

// Borrows the vector of alignment_columns(), so it is valid only during that call.
struct Collector {
  const unsigned char* seq1;
  const unsigned char* seq2;
  std::vector<AlignmentColumn>* columns;
};

const StretchTexts kColumnTexts = {"alignment_columns()", "alignment_columns()"};

void keep_column(void* state, const AlignmentColumn* column) {
  static_cast<Collector*>(state)->columns->push_back(*column);
}

void walk_left(void* state, int from1, int len1, int from2, int len2) {
  Collector* c = static_cast<Collector*>(state);
  traceback_left_stretch(c->seq1, from1, len1, c->seq2, from2, len2, &kColumnTexts, keep_column,
                         state);
}

void walk_ungapped(void* state, int from1, int from2, int size) {
  Collector* c = static_cast<Collector*>(state);
  // With from1 = 10, from2 = 25 and size = 3 this adds the pairs 10/25, 11/26 and 12/27.
  for (int t = 0; t < size; ++t)
    c->columns->push_back({COLUMN_PAIR, MOVE_PAIR_FROM_PAIR, from1 + t, from2 + t});
}

void walk_middle(void* state, int from1, int len1, int from2, int len2) {
  Collector* c = static_cast<Collector*>(state);
  traceback_middle_stretch(c->seq1, from1, len1, c->seq2, from2, len2, &kColumnTexts,
                           keep_column, state);
}

void walk_right(void* state, int from1, int len1, int from2, int len2) {
  Collector* c = static_cast<Collector*>(state);
  traceback_right_stretch(c->seq1, from1, len1, c->seq2, from2, len2, &kColumnTexts,
                          keep_column, state);
}

// The three gapped callbacks share one signature, so the compiler would accept them in a wrong
// order.
const WalkSteps kColumnSteps = {walk_left, walk_ungapped, walk_middle, walk_right};

}  // namespace

std::vector<AlignmentColumn> alignment_columns(const unsigned char* seq1,
                                               const unsigned char* seq2, const MA* ma) {
  std::vector<AlignmentColumn> columns;
  Collector collector{seq1, seq2, &columns};
  walk_alignment(ma, 0, 1, &kColumnSteps, &collector);
  return columns;
}
