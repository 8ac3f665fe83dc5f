#include "assembly/assemble.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "align/kernel.h"
#include "assembly/ma_record.h"
#include "core/held_output.h"
#include "assembly/output_limit.h"
#include "align/ungapped.h"
#include "core/feature.h"
#include "core/config.h"
#include "core/tuple.h"
#include "sequence/entropy.h"

namespace {

// The sequences and the worker of one AssembleTupleList call.
struct Assembly {
  TupleList* cell;
  const unsigned char* s1;
  int L1;
  const unsigned char* s2;
  int L2;
  Feature* feature;
  KernelScoring scoring;
};

// The run's scoring as the kernel takes it, with the context's flat copy of
// the scores for the vector sweep.
KernelScoring run_scoring(const Feature* feature) {
  return {substitution_matrix, Parameters.gap_open, Parameters.gap_extend, delta,
          feature->kernel_scores};
}

// Tuple geometry while the diagonal still carries the scan's diag_shift.
int end2(const tuple* t) { return t->pos; }
int start2(const tuple* t) { return t->pos - t->size; }
int end1(const tuple* t, int shift) { return t->pos - (t->diag - shift); }
int start1(const tuple* t, int shift) { return end1(t, shift) - t->size; }

int score(const Assembly& a, const tuple* t) {
  const int shift = a.feature->diag_shift;
  return UngappedScore(a.s1, start1(t, shift), a.s2, start2(t), t->size, a.scoring.vector_scores);
}

bool near(const Assembly& a, const tuple* x, const tuple* y) {
  const int shift = a.feature->diag_shift;
  return start1(y, shift) - end1(x, shift) <= rho && start2(y) - end2(x) <= rho;
}

// Score of joining x to the later tuple y: an overlap is charged at the
// largest substitution score per shared letter plus the diagonal change; a
// gap is aligned with the banded kernel under the floor -limit.
int join(const Assembly& a, const tuple* x, const tuple* y, int limit) {
  const int shift = a.feature->diag_shift;
  const int g1 = start1(y, shift) - end1(x, shift), g2 = start2(y) - end2(x);
  if (g1 < 0 || g2 < 0)
    return std::min(g1, g2) * max_abs_score + Parameters.gap_open +
           std::abs(g1 - g2) * Parameters.gap_extend;
  // A band wider than the kernel's rows could hold is treated as a give-up.
  if (std::abs(g1 - g2) + 2 * kernel_margin(a.scoring) + 1 > BUFFER01_SIZE / 4) return -limit;
  return alignment_SG_score_Border(a.s1, end1(x, shift), g1, a.s2, end2(x), g2, limit,
                                   a.scoring, a.feature->buffer01);
}

void resolve_overlaps(const Assembly& a, tuple* x, tuple* y) {
  ResolveOverlaps(x, y, a.feature->diag_shift, a.feature->held);
}

void free_range(const Assembly& a, tuple* prev, tuple* first, tuple* last) {
  FreeTupleRange(a.cell, prev, first, last, a.feature->tuple_pool);
}

void free_one(const Assembly& a, tuple* prev, tuple* t) { free_range(a, prev, t, t); }

// The tuple before `target` in the chain that continues from `from`.
tuple* before(tuple* from, const tuple* target) {
  while (from->next != target) from = from->next;
  return from;
}

// The working state of one chain: the group F .. A with score S, and P / SP
// when A was added by a merge.
struct Group {
  tuple* F;
  tuple* A;
  int S;
  tuple* P;
  int SP;
};

// B joins the group after A: A becomes P and the group scores S.
void advance(Group& g, tuple* B, int S) {
  g.P = g.A;
  g.SP = g.S;
  g.S = S;
  g.A = B;
}

// Merge candidate B (score sB); a better tuple C further on, within reach of
// A, may take B's place. Returns false, changing nothing, when joining B does
// not pay.
bool try_merge(const Assembly& a, Group& g, tuple* B, int sB) {
  const int xdrop = Parameters.xdrop;
  const int J = join(a, g.A, B, sB + xdrop);
  if (int64_t{g.S} + J + sB <= std::max(g.S, sB)) return false;
  for (tuple* C = B->next; C && near(a, g.A, C); C = C->next) {
    const int sC = score(a, C);
    if (sC <= sB) continue;
    const int JAC = join(a, g.A, C, sC + xdrop);
    if (int64_t{JAC} + sC <= 0) continue;
    const int JBC = join(a, B, C, sC + xdrop);
    if (int64_t{JAC} + sC > int64_t{J} + sB + JBC + sC) {
      resolve_overlaps(a, g.A, C);
      free_range(a, g.A, B, before(B, C));
      return true;
    }
  }
  resolve_overlaps(a, g.A, B);
  advance(g, B, g.S + J + sB);
  return true;
}

// B replaces A after P when that scores at least as well.
bool try_replace(const Assembly& a, Group& g, tuple* B, int sB) {
  if (!g.P || !near(a, g.P, B)) return false;
  const int JPB = join(a, g.P, B, sB + Parameters.xdrop);
  if (int64_t{g.SP} + sB + JPB < std::max(g.S, sB)) return false;
  resolve_overlaps(a, g.P, B);
  free_one(a, g.P, g.A);
  g.S = g.SP + sB + JPB;
  g.A = B;
  return true;
}

// B is dropped and the next tuple C joins A instead.
bool try_skip(const Assembly& a, Group& g, tuple* B, int sB) {
  tuple* C = B->next;
  if (!C || !near(a, g.A, C)) return false;
  const int sC = score(a, C);
  const int JAC = join(a, g.A, C, sB + Parameters.xdrop);
  if (int64_t{g.S} + JAC + sC < std::max(g.S, sC)) return false;
  resolve_overlaps(a, g.A, C);
  free_one(a, g.A, B);
  advance(g, C, g.S + JAC + sC);
  return true;
}

void finish(const Assembly& a, tuple* first, tuple* last, tuple* prev, int S) {
  FinishAlignment(a.cell, first, last, prev, S, a.s1, a.L1, a.s2, a.L2, a.feature);
}

// Gapped extension of one end from the group's border.
int extend_left(const Assembly& a, const tuple* first, int* start1p, int* start2p) {
  const int shift = a.feature->diag_shift, W = chain_span;
  const int s1 = start1(first, shift), s2 = start2(first);
  int l = 0;
  *start1p = s1;
  *start2p = s2;
  left_alignment_SG_score_Border(a.s1, s1, std::min(s1, W), a.s2, s2, std::min(s2, W),
                                 Parameters.xdrop, &l, start1p, start2p, a.scoring,
                                 a.feature->buffer01);
  return l;
}

int extend_right(const Assembly& a, const tuple* last, int* end1p, int* end2p) {
  const int shift = a.feature->diag_shift, W = chain_span;
  const int e1 = end1(last, shift), e2 = end2(last);
  int r = 0;
  *end1p = e1;
  *end2p = e2;
  right_alignment_SG_score_Border(a.s1, e1, std::min(std::max(a.L1 - e1, 0), W), a.s2, e2,
                                  std::min(std::max(a.L2 - e2, 0), W), Parameters.xdrop, &r,
                                  end1p, end2p, a.scoring, a.feature->buffer01);
  return r;
}

}  // namespace

void ResolveOverlaps(tuple* x, tuple* y, int shift, HeldOutput* held) {
  if (end1(y, shift) < start1(x, shift) || end2(y) < start2(x)) {
    HeldError(held, "* Warning : \"negative tuple size in RESOLVE_OVERLAPS\" \n");
    DumpTuple(x, held);
    DumpTuple(y, held);
    if (!held) fflush(nullptr);
    return;
  }
  if (start1(y, shift) >= end1(x, shift) && start2(y) >= end2(x)) return;
  const int ov = std::max(end1(x, shift) - start1(y, shift), end2(x) - start2(y));
  y->size = std::max(y->size - ov, 0);
  x->size -= ov;
  x->pos -= ov;
  if (x->size < 0) {
    x->pos -= x->size;
    x->size = 0;
  }
}

void DumpTuple(const tuple* t, HeldOutput* held) {
  HeldResult(held, result_stream(),
          "\t tuple : [(%9d,%9d),(%9d,%9d)] \t diag : %9d \t size : %9d \n",
          t->pos - t->diag - t->size, t->pos - t->diag, t->pos - t->size, t->pos, t->diag,
          t->size);
}

void AssemblySink::coming(const TupleList* cell, const unsigned char* s1, const unsigned char* s2) {
  if (cell->tuples) PrefetchChainLetters(cell->tuples, s1, s2, feature->diag_shift);
}

void AssembleTupleList(TupleList* cell, const unsigned char* s1, int L1,
                       const unsigned char* s2, int L2, Feature* feature) {
  const Assembly a{cell, s1, L1, s2, L2, feature, run_scoring(feature)};
  if (!cell->tuples) return;
  Group g{cell->tuples, cell->tuples, score(a, cell->tuples), nullptr, 0};
  // Invariant: F is the cell's first tuple, F .. A is the current group with
  // score S, and P (when set) is the tuple just before A.
  while (tuple* B = g.A->next) {
    // B's score, the same in every try: a try that fails changes nothing.
    const int sB = score(a, B);
    if (try_merge(a, g, B, sB) || try_replace(a, g, B, sB) || try_skip(a, g, B, sB)) continue;
    if (sB < g.S) {  // B alone; the current group goes on
      if (sB > feature->min_score)
        finish(a, B, B, g.A, sB);
      else
        free_one(a, g.A, B);
      continue;
    }
    if (g.S > feature->min_score)  // B starts a new group
      finish(a, g.F, g.A, nullptr, g.S);
    else
      FreeTupleRange(cell, nullptr, g.F, g.A, feature->tuple_pool);
    g = Group{B, B, sB, nullptr, 0};
  }
  finish(a, g.F, g.A, nullptr, g.S);
}

void FinishAlignment(TupleList* cell, tuple* first, tuple* last, tuple* prev, int S,
                     const unsigned char* s1, int L1, const unsigned char* s2, int L2,
                     Feature* feature) {
  const Assembly a{cell, s1, L1, s2, L2, feature, run_scoring(feature)};
  const int shift = feature->diag_shift, W = chain_span, xdrop = Parameters.xdrop;
  int start1v = start1(first, shift), start2v = start2(first);
  int end1v = end1(last, shift), end2v = end2(last);
  int l = 0, r = 0;
  int64_t T = S;
  // With full room on both sequences an end is only estimated here.
  const bool estimate_left = std::min(start1v, W) == W && std::min(start2v, W) == W;
  const bool estimate_right = std::min(std::max(L1 - end1v, 0), W) == W &&
                              std::min(std::max(L2 - end2v, 0), W) == W;
  if (estimate_left) {
    UngappedExtendLeft(s1, start1v, W, s2, start2v, W, L2, xdrop, l, start1v, start2v,
                       a.scoring.vector_scores);
  } else {
    l = extend_left(a, first, &start1v, &start2v);
    T += l;
  }
  if (estimate_right) {
    UngappedExtendRight(s1, end1v, W, s2, end2v, W, xdrop, r, end1v, end2v,
                        a.scoring.vector_scores);
  } else {
    r = extend_right(a, last, &end1v, &end2v);
    T += r;
  }
  const int total = S + l + r;
  UpdateOutputLimit(feature, total);
  double E1 = 0, E2 = 0;
  bool accepted = total > feature->min_score;
  if (accepted) {
    E1 = Entropy(s1, start1v, end1v - start1v + 1, 3);
    accepted = E1 > Parameters.min_entropy;
  }
  if (accepted) {
    E2 = Entropy(s2, start2v, end2v - start2v + 1, 3);
    accepted = E2 > Parameters.min_entropy;
  }
  if (!accepted) {
    FreeTupleRange(cell, prev, first, last, feature->tuple_pool);
    return;
  }
  if (estimate_left) T += extend_left(a, first, &start1v, &start2v);
  if (estimate_right) T += extend_right(a, last, &end1v, &end2v);
  CreateMA(start1v, start2v, end1v, end2v, cell, prev, first, last, static_cast<int>(T),
           std::min(E1, E2), feature);
}
