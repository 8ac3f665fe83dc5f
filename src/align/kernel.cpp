#include "align/kernel.h"

#include <algorithm>
#include <cstdlib>


namespace {

constexpr int MINF = KERNEL_MINUS_INFINITY;

// One segment read from an anchor: letter i (i >= 1) is seq[origin + step * i].
struct Segment {
  const unsigned char* seq;
  long origin;
  int step;
  const unsigned char* letter(int i) const { return seq + (origin + long{step} * i); }
};

// Where an extension records its best M cell: the cell (i1, i2) reports
// anchor + step * i in each sequence.
struct BestCell {
  int* best;
  int* pos1;
  int* pos2;
  int anchor1;
  int anchor2;
  int step;
};

// One call's lattice: the short and the long segment, the band and the floor.
struct Sweep {
  Segment shorter;
  Segment longer;
  int ns;
  int nl;
  int c;
  int D;
  int floor;
  const int* const* matrix;
  int gap_open;
  int gap_extend;
};

// The four rows at the start of buffer01: current M, previous M, current I,
// previous I.
struct Rows {
  int* Mc;
  int* Mp;
  int* Ic;
  int* Ip;
};

Rows initial_rows(int* buffer, int D, int c, const KernelScoring& scoring) {
  Rows r{buffer, buffer + (D + 1), buffer + 2 * (D + 1), buffer + 3 * (D + 1)};
  const int open = scoring.gap_open, ext = scoring.gap_extend;
  for (int k = 0; k <= D; ++k) {
    r.Mc[k] = r.Ic[k] = 0;  // every call starts from a fresh buffer's contents
    r.Mp[k] = MINF;
    r.Ip[k] = open + ext * (std::abs(k - c) - 1);
  }
  r.Mp[c] = 0;
  r.Ip[c] = MINF;
  return r;
}

// Scores of the letters of one arm against the arm's fixed letter. When the
// fixed letter is the row index its row is read once per step; a letter
// facing itself in a self comparison scores minus infinity.
template <bool FixedIsRow>
struct FixedScore {
  const int* const* matrix;
  const unsigned char* fixed;
  const int* row;
  FixedScore(const int* const* m, const unsigned char* f)
      : matrix(m), fixed(f), row(FixedIsRow ? m[*f] : nullptr) {}
  int operator()(const unsigned char* p) const {
    if (p == fixed) return MINF;
    return FixedIsRow ? row[*p] : matrix[*p][*fixed];
  }
};

template <bool ShortFirst, bool Track>
inline void consider(int value, int iS, int iL, BestCell* bc) {
  if (Track && value > *bc->best) {
    *bc->best = value;
    *bc->pos1 = bc->anchor1 + bc->step * (ShortFirst ? iS : iL);
    *bc->pos2 = bc->anchor2 + bc->step * (ShortFirst ? iL : iS);
  }
}

inline void kill(Rows& r, int k) { r.Mc[k] = r.Mp[k] = r.Ic[k] = r.Ip[k] = MINF; }

// Gap values of one step over the live range lo..hi: both gap neighbours of
// the corner lie in the previous step; along each arm the neighbour towards
// the corner lies in the current step, the other one in the previous step.
// That neighbour's value is carried in `run`, so the only serial work along
// an arm is one addition and one max per cell.
void gap_values(Rows& r, int lo, int hi, int c, int open, int ext) {
  const int *Mc = r.Mc, *Mp = r.Mp, *Ip = r.Ip;
  int* Ic = r.Ic;
  Ic[c] = std::max({Ip[c - 1] + ext, Ip[c + 1] + ext, Mp[c - 1] + open, Mp[c + 1] + open});
  int run = Ic[c];  // Ic[k + 1] on the arm k < c
  for (int k = c - 1; k > lo; --k)
    Ic[k] = run =
        std::max(run + ext, std::max({Ip[k - 1] + ext, Mp[k - 1] + open, Mc[k + 1] + open}));
  if (lo < c) Ic[lo] = std::max(run + ext, Mc[lo + 1] + open);
  run = Ic[c];  // Ic[k - 1] on the arm k > c
  for (int k = c + 1; k < hi; ++k)
    Ic[k] = run =
        std::max(run + ext, std::max({Ip[k + 1] + ext, Mc[k - 1] + open, Mp[k + 1] + open}));
  if (hi > c) Ic[hi] = std::max(run + ext, Mc[hi - 1] + open);
}

// Runs the sweep; on return r.Mp and r.Ip hold the last step computed.
// Returns false when it gave up (only the start diagonal was left).
template <bool ShortFirst, bool Track>
bool run_sweep(const Sweep& w, Rows& r, BestCell* bc) {
  const int c = w.c, F = w.floor;
  int lo = 0, hi = w.D;
  for (int j = 0; j < w.ns; ++j) {
    // Step j holds the cells with min(iS, iL) = j + 1. Invariant: lo <= c <= hi,
    // every index outside lo..hi is dead (minus infinity in all four rows),
    // Mp/Ip hold step j - 1 (the initial rows for j = 0), and M is written
    // only at the indices kmin..kmax that lie inside the rectangle.
    const int kmin = std::max(lo, c + j + 1 - w.ns), kmax = std::min(hi, c + w.nl - j - 1);
    const FixedScore<!ShortFirst> fixed_long(w.matrix, w.longer.letter(j + 1));  // short-ahead arm, k < c
    for (int k = kmin; k < c; ++k) {
      const int iS = j + 1 + c - k;
      r.Mc[k] = fixed_long(w.shorter.letter(iS)) + std::max(r.Mp[k], r.Ip[k]);
      consider<ShortFirst, Track>(r.Mc[k], iS, j + 1, bc);
    }
    const FixedScore<ShortFirst> fixed_short(w.matrix, w.shorter.letter(j + 1));  // corner and long-ahead arm
    for (int k = c; k <= kmax; ++k) {
      const int iL = j + 1 + k - c;
      r.Mc[k] = fixed_short(w.longer.letter(iL)) + std::max(r.Mp[k], r.Ip[k]);
      consider<ShortFirst, Track>(r.Mc[k], j + 1, iL, bc);
    }
    while (lo < c && r.Mc[lo] < F && r.Mp[lo] < F) kill(r, lo++);
    while (hi > c && r.Mc[hi] < F && r.Mp[hi] < F) kill(r, hi--);
    if (lo == hi) return false;
    gap_values(r, lo, hi, c, w.gap_open, w.gap_extend);
    std::swap(r.Mc, r.Mp);
    std::swap(r.Ic, r.Ip);
  }
  return true;
}

// Orders the two segments short first and runs the sweep in the matching
// orientation; the first segment is short only when strictly shorter.
bool sweep_segments(const Segment& s1, int len1, const Segment& s2, int len2, int D,
                    int floor, const KernelScoring& scoring, Rows& r, BestCell* bc) {
  const int c = kernel_margin(scoring);
  const int* const* m = scoring.matrix;
  if (len1 < len2) {
    Sweep w{s1, s2, len1, len2, c, D, floor, m, scoring.gap_open, scoring.gap_extend};
    return bc ? run_sweep<true, true>(w, r, bc) : run_sweep<true, false>(w, r, bc);
  }
  Sweep w{s2, s1, len2, len1, c, D, floor, m, scoring.gap_open, scoring.gap_extend};
  return bc ? run_sweep<false, true>(w, r, bc) : run_sweep<false, false>(w, r, bc);
}

int extend(const Segment& s1, int room1, const Segment& s2, int room2, int X, BestCell* bc,
           const KernelScoring& scoring, int* rows) {
  const int c = kernel_margin(scoring), D = 2 * c;
  Rows r = initial_rows(rows, D, c, scoring);
  if (!sweep_segments(s1, room1, s2, room2, D, -X, scoring, r, bc)) return -X;
  return r.Mp[c];
}

}  // namespace

int alignment_SG_score_Border(const unsigned char* seq1, int from1, int len1,
                              const unsigned char* seq2, int from2, int len2, int limit,
                              const KernelScoring& scoring, int* rows) {
  const int c = kernel_margin(scoring), diff = std::abs(len1 - len2), D = diff + 2 * c;
  Rows r = initial_rows(rows, D, c, scoring);
  const Segment a{seq1, from1 - 1L, 1}, b{seq2, from2 - 1L, 1};
  if (!sweep_segments(a, len1, b, len2, D, -limit, scoring, r, nullptr)) return -limit;
  return std::max(r.Mp[c + diff], r.Ip[c + diff]);
}

int left_alignment_SG_score_Border(const unsigned char* seq1, int start1, int room1,
                                   const unsigned char* seq2, int start2, int room2, int X,
                                   int* best, int* new_start1, int* new_start2,
                                   const KernelScoring& scoring, int* rows) {
  BestCell bc{best, new_start1, new_start2, start1, start2, -1};
  return extend(Segment{seq1, start1, -1}, room1, Segment{seq2, start2, -1}, room2, X, &bc,
                scoring, rows);
}

int right_alignment_SG_score_Border(const unsigned char* seq1, int end1, int room1,
                                    const unsigned char* seq2, int end2, int room2, int X,
                                    int* best, int* new_end1, int* new_end2,
                                    const KernelScoring& scoring, int* rows) {
  BestCell bc{best, new_end1, new_end2, end1, end2, 1};
  return extend(Segment{seq1, end1 - 1L, 1}, room1, Segment{seq2, end2 - 1L, 1}, room2, X, &bc,
                scoring, rows);
}
