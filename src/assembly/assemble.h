// Assembly of a finished chain of tuples into scored, extended alignments.
#pragma once

#include "core/chain_sink.h"
#include "core/config.h"
#include "core/tuple.h"

struct Feature;
struct HeldOutput;

// Consumes every tuple of `cell`: each goes into an MA record or is freed, and
// the cell is left empty. s1/L1: the first sequence and its length; s2/L2: the
// current second-sequence record and its length.
void AssembleTupleList(TupleList* cell, const unsigned char* s1, int L1,
                       const unsigned char* s2, int L2, Feature* feature);

// Asks for the letters the assembly of a chain whose first tuple is `first`
// reads first (that tuple's and a chain span on each side of it, in both
// sequences), so that a caller with chains queued can have them on their
// way while it assembles the one before. diag_shift: as for ResolveOverlaps.
// Always inlined: the compiler takes a function that only prefetches for one
// without effect and drops the call.
[[gnu::always_inline]] inline void PrefetchChainLetters(const tuple* first,
                                                        const unsigned char* s1,
                                                        const unsigned char* s2, int diag_shift) {
  const int end2 = first->pos, end1 = end2 - (first->diag - diag_shift);
  const int from1 = end1 - first->size - chain_span, from2 = end2 - first->size - chain_span;
  const int bytes = first->size + 2 * chain_span;
  for (int i = 0; i < bytes + 63; i += 64) {
    __builtin_prefetch(s1 + from1 + i);
    __builtin_prefetch(s2 + from2 + i);
  }
}

// The assembler as the scan's chain sink: each chain goes to the MA list of
// `feature`.
struct AssemblySink final : ChainSink {
  explicit AssemblySink(Feature* f) : feature(f) {}
  void take(TupleList* cell, const unsigned char* s1, int L1, const unsigned char* s2,
            int L2) override {
    AssembleTupleList(cell, s1, L1, s2, L2, feature);
  }
  void coming(const TupleList* cell, const unsigned char* s1, const unsigned char* s2) override;
  Feature* feature;
};

// End step for the group first .. last of `cell` (prev: the tuple before
// first, or nullptr) with group score S: extends both ends, applies the score
// and entropy tests and creates the MA record, or frees the group.
void FinishAlignment(TupleList* cell, tuple* first, tuple* last, tuple* prev, int S,
                     const unsigned char* s1, int L1, const unsigned char* s2, int L2,
                     Feature* feature);

// Makes the earlier tuple x and the later tuple y disjoint in both sequences
// by trimming x's end and y's start; out-of-order tuples are left unchanged
// with a warning on standard error and both tuples dumped to the result stream.
// diag_shift: what the tuples' diagonals still carry from the scan. With
// `held`, the messages are kept there instead.
void ResolveOverlaps(tuple* x, tuple* y, int diag_shift, HeldOutput* held = nullptr);

// Writes one tuple line to the result stream (or keeps it in `held`).
void DumpTuple(const tuple* t, HeldOutput* held = nullptr);
