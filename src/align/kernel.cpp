#include "align/kernel.h"

#include <algorithm>
#include <cstdlib>

#include "align/kernel_sweep.h"
#include "core/feature.h"

namespace {

constexpr int MINF = KERNEL_MINUS_INFINITY;

// The four rows at the start of the buffer: current M, previous M, current I,
// previous I.
struct Rows {
  int* Mc;
  int* Mp;
  int* Ic;
  int* Ip;
};

Rows initial_rows(int* buffer, int D, int c, int open, int ext) {
  Rows r{buffer, buffer + (D + 1), buffer + 2 * (D + 1), buffer + 3 * (D + 1)};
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
inline void consider(int value, int iS, int iL, KernelBest* bc) {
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
bool run_sweep(const KernelSweep& w, const int* const* matrix, Rows& r, KernelBest* bc) {
  const int c = w.c, F = w.floor;
  int lo = 0, hi = w.D;
  for (int j = 0; j < w.ns; ++j) {
    // Step j holds the cells with min(iS, iL) = j + 1. Invariant: lo <= c <= hi,
    // every index outside lo..hi is dead (minus infinity in all four rows),
    // Mp/Ip hold step j - 1 (the initial rows for j = 0), and M is written
    // only at the indices kmin..kmax that lie inside the rectangle.
    const int kmin = std::max(lo, c + j + 1 - w.ns), kmax = std::min(hi, c + w.nl - j - 1);
    // short-ahead arm, k < c
    const FixedScore<!ShortFirst> fixed_long(matrix, w.longer.letter(j + 1));
    for (int k = kmin; k < c; ++k) {
      const int iS = j + 1 + c - k;
      r.Mc[k] = fixed_long(w.shorter.letter(iS)) + std::max(r.Mp[k], r.Ip[k]);
      consider<ShortFirst, Track>(r.Mc[k], iS, j + 1, bc);
    }
    // corner and long-ahead arm
    const FixedScore<ShortFirst> fixed_short(matrix, w.shorter.letter(j + 1));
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

// Orders the two segments short first (the first segment is short only when
// strictly shorter) and runs the sweep, in registers when the band allows.
KernelRows sweep_segments(const KernelSegment& s1, int len1, const KernelSegment& s2, int len2,
                          int D, int floor, KernelBest* bc, const KernelScoring& scoring,
                          int* rows) {
  const bool first_short = len1 < len2;
  const KernelSweep w{first_short ? s1 : s2, first_short ? s2 : s1, std::min(len1, len2),
                      std::max(len1, len2), kernel_margin(scoring), D, floor, first_short,
                      scoring.gap_open, scoring.gap_extend};
  const KernelScores* scores = scoring.vector_scores;
  constexpr long capacity = BUFFER01_SIZE + 1L;  // rows: a context's buffer01
  if (scores && scores->ready) {
    if (kernel_avx512_available() && kernel_avx512_fits(w, capacity))
      return kernel_sweep_avx512(w, *scores, rows, bc);
    if (kernel_avx2_available() && kernel_avx2_fits(w, capacity))
      return kernel_sweep_avx2(w, *scores, rows, bc);
  }
  return kernel_sweep_plain(w, scoring.matrix, rows, bc);
}

int extend(const KernelSegment& s1, int room1, const KernelSegment& s2, int room2, int X,
           KernelBest* bc, const KernelScoring& scoring, int* rows) {
  const int D = 2 * kernel_margin(scoring);
  const KernelRows r = sweep_segments(s1, room1, s2, room2, D, -X, bc, scoring, rows);
  return r.finished ? r.M[kernel_margin(scoring)] : -X;
}

}  // namespace

KernelRows kernel_sweep_plain(const KernelSweep& w, const int* const* matrix, int* buffer,
                              KernelBest* bc) {
  Rows r = initial_rows(buffer, w.D, w.c, w.gap_open, w.gap_extend);
  bool finished;
  if (w.short_first)
    finished = bc ? run_sweep<true, true>(w, matrix, r, bc) : run_sweep<true, false>(w, matrix, r, bc);
  else
    finished = bc ? run_sweep<false, true>(w, matrix, r, bc) : run_sweep<false, false>(w, matrix, r, bc);
  return KernelRows{r.Mp, r.Ip, finished};
}

void kernel_score_tables(const int* const* matrix, KernelScores* scores) {
  scores->ready = true;
  scores->small = true;
  scores->largest = matrix[0][0];
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) {
      const int x = matrix[a][b];
      scores->largest = std::max(scores->largest, x);
      scores->first[a * 32 + b] = scores->second[b * 32 + a] = x;
      scores->first8[a * 32 + b] = scores->second8[b * 32 + a] = static_cast<signed char>(x);
      if (x < -128 || x > 127) scores->small = false;
    }
}

int alignment_SG_score_Border(const unsigned char* seq1, int from1, int len1,
                              const unsigned char* seq2, int from2, int len2, int limit,
                              const KernelScoring& scoring, int* rows) {
  const int c = kernel_margin(scoring), diff = std::abs(len1 - len2), D = diff + 2 * c;
  const KernelSegment a{seq1, from1 - 1L, 1}, b{seq2, from2 - 1L, 1};
  const KernelRows r = sweep_segments(a, len1, b, len2, D, -limit, nullptr, scoring, rows);
  if (!r.finished) return -limit;
  return std::max(r.M[c + diff], r.I[c + diff]);
}

int left_alignment_SG_score_Border(const unsigned char* seq1, int start1, int room1,
                                   const unsigned char* seq2, int start2, int room2, int X,
                                   int* best, int* new_start1, int* new_start2,
                                   const KernelScoring& scoring, int* rows) {
  KernelBest bc{best, new_start1, new_start2, start1, start2, -1};
  return extend(KernelSegment{seq1, start1, -1}, room1, KernelSegment{seq2, start2, -1}, room2, X,
                &bc, scoring, rows);
}

int right_alignment_SG_score_Border(const unsigned char* seq1, int end1, int room1,
                                    const unsigned char* seq2, int end2, int room2, int X,
                                    int* best, int* new_end1, int* new_end2,
                                    const KernelScoring& scoring, int* rows) {
  KernelBest bc{best, new_end1, new_end2, end1, end2, 1};
  return extend(KernelSegment{seq1, end1 - 1L, 1}, room1, KernelSegment{seq2, end2 - 1L, 1}, room2,
                X, &bc, scoring, rows);
}
