/*
 * Turns the walk of an alignment into gap-free blocks and prints one field of each, or their
 * number. walk_alignment goes through the left end, the tuples, the gaps between them and the
 * right end in sequence order. Tuples go straight to add_pairs, while gapped stretches are traced
 * back and arrive one column at a time in psl_column. The steps share four counters owned by
 * alignment_SG_PSL_MA, so a block can run on from one stretch into the next.
 */
#include "align/psl.h"

#include <cstdio>

#include "align/traceback.h"
#include "core/ma.h"
#include "core/config.h"

namespace {

// The three gapped stretches (arguments as in traceback.h), updating the walk
// state: the current block's starts, its size so far and the blocks begun.
// Each returns 0.
int left_alignment_SG_PSL_Border(const unsigned char* seq1, int from1, int len1,
                                 const unsigned char* seq2, int from2, int len2,
                                 int* start1, int* start2, int* block_size,
                                 int* block_count, int kind);
int alignment_SG_PSL_Border_noflush(const unsigned char* seq1, int from1, int len1,
                                    const unsigned char* seq2, int from2, int len2,
                                    int* start1, int* start2, int* block_size,
                                    int* block_count, int kind);
int right_alignment_SG_PSL_Border(const unsigned char* seq1, int from1, int len1,
                                  const unsigned char* seq2, int from2, int len2,
                                  int* start1, int* start2, int* block_size,
                                  int* block_count, int kind);

// The walk state of one alignment. block_size is 0 exactly when the column
// before is a gap column (or there is none yet), so a pair column then
// begins a block and a gap column ends nothing.
struct PslState {
  const unsigned char* seq1;
  const unsigned char* seq2;
  // Pointers, because each gapped stretch builds its own PslState around the same four counters;
  // with copies the open block would be lost when the stretch returns.
  int* start1;
  int* start2;
  int* block_size;
  int* block_count;
  int kind;
};

// Prints nothing for PSL_BLOCK_COUNT, whose single number is written after the walk.
void print_block_value(const PslState* s) {
  FILE* out = result_stream();
  if (s->kind == PSL_FIRST_STARTS) std::fprintf(out, "%d,", *s->start1);
  if (s->kind == PSL_SECOND_STARTS) std::fprintf(out, "%d,", *s->start2);
  if (s->kind == PSL_BLOCK_SIZES) std::fprintf(out, "%d,", *s->block_size);
}

// size pair columns from (pos1, pos2).
void add_pairs(PslState* s, int pos1, int pos2, int size) {
  if (size <= 0) return;
  // Only the first pair column sets the starts; later runs just lengthen the block. Two tuples of
  // 10 and 5 columns that touch on one diagonal give one block of 15, because the middle stretch
  // between them has no columns.
  if (*s->block_size == 0) {
    *s->start1 = pos1;
    *s->start2 = pos2;
  }
  *s->block_size += size;
}

void psl_column(void* state, const AlignmentColumn* column) {
  PslState* s = static_cast<PslState*>(state);
  if (column->type == COLUMN_PAIR) {
    add_pairs(s, column->pos1, column->pos2, 1);
    return;
  }
  // Of a run of gap columns only the first gets past this line, so a gap of 4 columns closes one
  // block, not four. Gap columns ahead of the first pair stop here too.
  if (*s->block_size == 0) return;
  // Must come before block_size is cleared, since the printed size is read through the same
  // pointer.
  print_block_value(s);
  *s->block_count += 1;
  *s->block_size = 0;
}

// The left stretch hands its columns on directly and allocates no code buffer, so it needs no name
// for an allocation error.
const StretchTexts kLeftTexts = {"left_alignment_SG_PSL_Border()", nullptr};
const StretchTexts kMiddleTexts = {"alignment_SG_PSL_Border_noflush()",
                                   "alignment_SG_PSL_Border()"};
const StretchTexts kRightTexts = {"right_alignment_SG_PSL_Border()",
                                  "right_alignment_SG_PSL_Border_noflush()"};

void walk_left(void* state, int from1, int len1, int from2, int len2) {
  PslState* s = static_cast<PslState*>(state);
  left_alignment_SG_PSL_Border(s->seq1, from1, len1, s->seq2, from2, len2, s->start1,
                               s->start2, s->block_size, s->block_count, s->kind);
}

void walk_ungapped(void* state, int from1, int from2, int size) {
  add_pairs(static_cast<PslState*>(state), from1, from2, size);
}

void walk_middle(void* state, int from1, int len1, int from2, int len2) {
  PslState* s = static_cast<PslState*>(state);
  alignment_SG_PSL_Border_noflush(s->seq1, from1, len1, s->seq2, from2, len2, s->start1,
                                  s->start2, s->block_size, s->block_count, s->kind);
}

void walk_right(void* state, int from1, int len1, int from2, int len2) {
  PslState* s = static_cast<PslState*>(state);
  right_alignment_SG_PSL_Border(s->seq1, from1, len1, s->seq2, from2, len2, s->start1,
                                s->start2, s->block_size, s->block_count, s->kind);
}

const WalkSteps kPslSteps = {walk_left, walk_ungapped, walk_middle, walk_right};

}  // namespace

int alignment_SG_PSL_MA(const unsigned char* seq1, const unsigned char* seq2, int offset,
                        const MA* ma, int kind) {
  // The count starts at 1 for the block being built and rises when a gap closes it. For 5 pairs, 2
  // gap columns and 3 pairs it ends at 2 and the sizes print as 5,3, with the 3 written after the
  // walk. Without tuples the walk does nothing, which leaves left1, left2, size 0 and count 1 to
  // print.
  int start1 = ma->left1, start2 = ma->left2, block_size = 0, block_count = 1;
  PslState state{seq1, seq2, &start1, &start2, &block_size, &block_count, kind};
  walk_alignment(ma, offset, 1, &kPslSteps, &state);
  // A walk that ends on gap columns has begun no further block.
  if (block_size == 0 && block_count > 1)
    block_count -= 1;
  else
    print_block_value(&state);
  if (kind == PSL_BLOCK_COUNT) std::fprintf(result_stream(), "%d", block_count);
  return 0;
}

namespace {

int left_alignment_SG_PSL_Border(const unsigned char* seq1, int from1, int len1,
                                 const unsigned char* seq2, int from2, int len2,
                                 int* start1, int* start2, int* block_size,
                                 int* block_count, int kind) {
  PslState state{seq1, seq2, start1, start2, block_size, block_count, kind};
  return traceback_left_stretch(seq1, from1, len1, seq2, from2, len2, &kLeftTexts,
                                psl_column, &state);
}

int alignment_SG_PSL_Border_noflush(const unsigned char* seq1, int from1, int len1,
                                    const unsigned char* seq2, int from2, int len2,
                                    int* start1, int* start2, int* block_size,
                                    int* block_count, int kind) {
  PslState state{seq1, seq2, start1, start2, block_size, block_count, kind};
  // Columns arrive in sequence order although the trace runs backwards, so add_pairs may take the
  // first one as the block's start.
  return traceback_middle_stretch(seq1, from1, len1, seq2, from2, len2, &kMiddleTexts,
                                  psl_column, &state);
}

int right_alignment_SG_PSL_Border(const unsigned char* seq1, int from1, int len1,
                                  const unsigned char* seq2, int from2, int len2,
                                  int* start1, int* start2, int* block_size,
                                  int* block_count, int kind) {
  PslState state{seq1, seq2, start1, start2, block_size, block_count, kind};
  return traceback_right_stretch(seq1, from1, len1, seq2, from2, len2, &kRightTexts,
                                 psl_column, &state);
}

}  // namespace
