// The sweep of the gapped kernel with the band in AVX2 registers.
//
// The band is held as its two arms, each read outwards from the corner:
// lane i of the arm V is band index c - i (the short-ahead arm), lane i of
// the arm U is band index c + i (the long-ahead arm); lane 0 of both is the
// corner and holds the same values in both. In these terms step j pairs
//   V lane i: short letter j + 1 + i with long letter j + 1,
//   U lane i: short letter j + 1 with long letter j + 1 + i,
// so each arm's letters are one contiguous run, and both arms follow one
// gap rule: I[i] = max(I[i - 1] + ext, A[i]) outwards from the corner, with
// A[i] = max(Ip[i + 1] + ext, Mp[i + 1] + open, Mc[i - 1] + open) (only the
// last term at the arm's live end) and, at the corner, the two gap
// neighbours of the previous step on both arms. That running maximum is a
// max-plus prefix scan, done in log2 steps of lane shifts; in exact integer
// arithmetic it gives the same values as the plain sweep's serial one.
//
// Every function here is compiled for AVX2 and runs only after
// kernel_avx2_available() said the processor has it.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "align/kernel.h"
#include "align/kernel_lanes.h"
#include "align/kernel_sweep.h"

// Helpers pass vectors by value, so they are always inlined into the
// AVX2 functions: a call between them would not agree on where a vector
// result is returned.
#define AVX2 __attribute__((target("avx2"), always_inline)) inline
#define AVX2_ENTRY __attribute__((target("avx2")))

namespace {

constexpr int MINF = KERNEL_MINUS_INFINITY;
using namespace kernel_lanes;

template <int NV>
struct Arm {
  __m256i v[NV];
};

// Lane i receives lane i - S (0 < S < 8); lanes below S of the first vector
// receive arbitrary values.
template <int S, int NV>
AVX2 Arm<NV> shift_out(const Arm<NV>& a) {
  const __m256i idx = _mm256_setr_epi32((0 - S) & 7, (1 - S) & 7, (2 - S) & 7, (3 - S) & 7,
                                        (4 - S) & 7, (5 - S) & 7, (6 - S) & 7, (7 - S) & 7);
  Arm<NV> r;
  __m256i prev = _mm256_permutevar8x32_epi32(a.v[0], idx);
  r.v[0] = prev;
  for (int m = 1; m < NV; ++m) {
    const __m256i cur = _mm256_permutevar8x32_epi32(a.v[m], idx);
    r.v[m] = _mm256_blend_epi32(cur, prev, (1 << S) - 1);
    prev = cur;
  }
  return r;
}

// Lane i receives lane i + 1; the last lane receives an arbitrary value.
template <int NV>
AVX2 Arm<NV> shift_in(const Arm<NV>& a) {
  const __m256i idx = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0);
  Arm<NV> r;
  __m256i cur = _mm256_permutevar8x32_epi32(a.v[0], idx);
  for (int m = 0; m < NV; ++m) {
    const __m256i next = m + 1 < NV ? _mm256_permutevar8x32_epi32(a.v[m + 1], idx) : cur;
    r.v[m] = _mm256_blend_epi32(cur, next, 0x80);
    cur = next;
  }
  return r;
}

// Lanes at or below `last` (a signed lane number).
template <int NV>
AVX2 Arm<NV> lanes_upto(int last) {
  Arm<NV> r;
  const __m256i limit = _mm256_set1_epi32(last);
  for (int m = 0; m < NV; ++m)
    r.v[m] = _mm256_cmpgt_epi32(
        _mm256_add_epi32(limit, _mm256_set1_epi32(1)),
        _mm256_setr_epi32(8 * m, 8 * m + 1, 8 * m + 2, 8 * m + 3, 8 * m + 4, 8 * m + 5,
                          8 * m + 6, 8 * m + 7));
  return r;
}

template <int NV>
AVX2 Arm<NV> select(const Arm<NV>& mask, const Arm<NV>& yes, const Arm<NV>& no) {
  Arm<NV> r;
  for (int m = 0; m < NV; ++m) r.v[m] = _mm256_blendv_epi8(no.v[m], yes.v[m], mask.v[m]);
  return r;
}

template <int NV>
AVX2 Arm<NV> vmax(const Arm<NV>& a, const Arm<NV>& b) {
  Arm<NV> r;
  for (int m = 0; m < NV; ++m) r.v[m] = _mm256_max_epi32(a.v[m], b.v[m]);
  return r;
}

template <int NV>
AVX2 Arm<NV> plus(const Arm<NV>& a, int x) {
  Arm<NV> r;
  const __m256i b = _mm256_set1_epi32(x);
  for (int m = 0; m < NV; ++m) r.v[m] = _mm256_add_epi32(a.v[m], b);
  return r;
}

template <int NV>
AVX2 Arm<NV> filled(int x) {
  Arm<NV> r;
  for (int m = 0; m < NV; ++m) r.v[m] = _mm256_set1_epi32(x);
  return r;
}

template <int NV>
AVX2 void exchange(Arm<NV>& a, Arm<NV>& b) {
  const Arm<NV> t = a;
  a = b;
  b = t;
}

// Bit i set when lane i's M value is at or above the floor in either row.
template <int NV>
AVX2 uint32_t alive(const Arm<NV>& Mc, const Arm<NV>& Mp, int floor) {
  const __m256i f = _mm256_set1_epi32(floor - 1);
  uint32_t bits = 0;
  for (int m = 0; m < NV; ++m) {
    const __m256i a = _mm256_or_si256(_mm256_cmpgt_epi32(Mc.v[m], f), _mm256_cmpgt_epi32(Mp.v[m], f));
    bits |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(a))) << (8 * m);
  }
  return bits;
}

// One step of the running maximum I[i] = max(I[i], I[i - S] + S * ext),
// for lanes i >= S. S is 1, 2, 4, 8 or 16.
template <int S, int NV>
AVX2 void scan_step(Arm<NV>& a, int ext) {
  if constexpr (S < 8) {
    Arm<NV> s = plus(shift_out<S>(a), S * ext);
    a.v[0] = _mm256_blend_epi32(_mm256_max_epi32(a.v[0], s.v[0]), a.v[0], (1 << S) - 1);
    for (int m = 1; m < NV; ++m) a.v[m] = _mm256_max_epi32(a.v[m], s.v[m]);
  } else {
    constexpr int shift = S / 8;
    const __m256i add = _mm256_set1_epi32(S * ext);
    for (int m = NV - 1; m >= shift; --m)
      a.v[m] = _mm256_max_epi32(a.v[m], _mm256_add_epi32(a.v[m - shift], add));
  }
}

template <int NV>
AVX2 void running_max(Arm<NV>& a, int len, int ext) {
  if (len >= 1) scan_step<1>(a, ext);
  if (len >= 2) scan_step<2>(a, ext);
  if (len >= 4) scan_step<4>(a, ext);
  if constexpr (NV > 1)
    if (len >= 8) scan_step<8>(a, ext);
  if constexpr (NV > 2)
    if (len >= 16) scan_step<16>(a, ext);
}

// Scores of one arm's letters (lane i = letters[i]) against a fixed letter:
// `row` holds that letter's 32 scores.
template <int NV>
AVX2 Arm<NV> arm_scores(const unsigned char* letters, const int* row) {
  Arm<NV> r;
  for (int m = 0; m < NV; ++m) {
    const __m256i idx =
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(letters + 8 * m)));
    r.v[m] = _mm256_i32gather_epi32(row, idx, 4);
  }
  return r;
}

// The same when every score fits in a byte: two 16-entry byte shuffles,
// chosen by bit 4 of the letter code, serve 16 lanes.
template <int NV>
AVX2 Arm<NV> arm_scores(const unsigned char* letters, const signed char* row) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
  Arm<NV> r;
  for (int h = 0; 2 * h < NV; ++h) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(letters + 16 * h));
    const __m128i s = _mm_blendv_epi8(_mm_shuffle_epi8(lo, l), _mm_shuffle_epi8(hi, l),
                                      _mm_slli_epi16(l, 3));
    r.v[2 * h] = _mm256_cvtepi8_epi32(s);
    if (2 * h + 1 < NV) r.v[2 * h + 1] = _mm256_cvtepi8_epi32(_mm_srli_si128(s, 8));
  }
  return r;
}

template <int NV>
AVX2 void store(const Arm<NV>& a, int* out) {
  for (int m = 0; m < NV; ++m) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * m), a.v[m]);
}

// One arm's initial rows: q = 0 current M, 1 previous M, 2 current I,
// 3 previous I; lanes 0 .. last lie in the band, the others are dead.
template <int NV>
AVX2_ENTRY void initial_arm(Arm<NV>* rows, int last, int open, int ext) {
  int init[8 * NV];
  for (int q = 0; q < 4; ++q) {
    for (int i = 0; i < 8 * NV; ++i) init[i] = initial_lane(q, i, last, open, ext);
    for (int m = 0; m < NV; ++m)
      rows[q].v[m] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(init + 8 * m));
  }
}

// Writes the arms back to the four rows of the buffer in band order.
template <int NVV, int NVU>
AVX2_ENTRY KernelRows write_arms(int* buffer, int D, int c, int exchanges, const Arm<NVV>* V,
                                 const Arm<NVU>* U, bool finished) {
  int lanesV[4][8 * NVV], lanesU[4][8 * NVU];
  for (int q = 0; q < 4; ++q) {
    store(V[q], lanesV[q]);
    store(U[q], lanesU[q]);
  }
  const int* const v[4] = {lanesV[0], lanesV[1], lanesV[2], lanesV[3]};
  const int* const u[4] = {lanesU[0], lanesU[1], lanesU[2], lanesU[3]};
  return write_rows(buffer, D, c, exchanges, v, u, finished);
}

// The lane of one arm whose cells pair a letter with itself, or -1.
template <int NV>
AVX2 Arm<NV> self_lane(int lane) {
  if (lane < 0) return filled<NV>(0);
  Arm<NV> a = lanes_upto<NV>(lane);
  if (lane > 0) a = select(lanes_upto<NV>(lane - 1), filled<NV>(0), a);
  return a;
}

// Step j of the sweep over one arm's pair values: lane i of the letters
// faces the fixed letter; lanes 0 .. rect are written.
template <int NV, class Row>
AVX2 void pair_values(Arm<NV>* rows, const unsigned char* letters, Row row, bool self,
                             const Arm<NV>& self_mask, const Arm<NV>& in) {
  Arm<NV> s = arm_scores<NV>(letters, row);
  if (self) s = select(self_mask, filled<NV>(MINF), s);
  Arm<NV> m;
  for (int k = 0; k < NV; ++k)
    m.v[k] = _mm256_add_epi32(s.v[k], _mm256_max_epi32(rows[1].v[k], rows[3].v[k]));
  rows[0] = select(in, m, rows[0]);
}

// Lanes 1 .. len of an arm after pruning: the live end moves towards the
// corner over the lanes whose M is below the floor in both rows.
template <int NV>
AVX2 int prune(Arm<NV>* rows, int len, int floor) {
  const uint32_t keep = alive(rows[0], rows[1], floor) & ~1u &
                        static_cast<uint32_t>((uint64_t{2} << len) - 1);
  const int live = keep ? 31 - __builtin_clz(keep) : 0;
  // Most steps keep the live end: `len` itself is then returned, so that the
  // next masks wait on the (predicted) branch, not on this step's values.
  if (__builtin_expect(live == len, 1)) return len;
  const Arm<NV> in = lanes_upto<NV>(live), minf = filled<NV>(MINF);
  for (int q = 0; q < 4; ++q) rows[q] = select(in, rows[q], minf);
  return live;
}

// Gap values of one arm before the running maximum: A[i] from the previous
// step's neighbour outwards and the current step's neighbour inwards; only
// the latter at the live end.
template <int NV>
AVX2 Arm<NV> gap_terms(const Arm<NV>* rows, int len, int open, int ext, Arm<NV>* outer) {
  *outer = shift_in(vmax(plus(rows[3], ext), plus(rows[1], open)));
  const Arm<NV> inner = plus(shift_out<1>(rows[0]), open);
  Arm<NV> a = vmax(*outer, inner);
  if (len >= 1) a = select(lanes_upto<NV>(len - 1), a, inner);
  return a;
}

template <int NVV, int NVU, bool ShortFirst, bool Track, class Table>
AVX2_ENTRY KernelRows sweep(const KernelSweep& w, const Table* first, const Table* second, int* buffer,
                      KernelBest* bc) {
  const int c = w.c, D = w.D, F = w.floor, open = w.gap_open, ext = w.gap_extend;
  const LetterCopies letters = copy_segments(w, buffer);
  const unsigned char* shorter = letters.shorter;
  const unsigned char* longer = letters.longer;
  // V pairs (short letter, long fixed letter), U pairs (short fixed, long
  // letter); a fixed letter of the first sequence reads its row of the
  // first-major table, one of the second sequence its row of the other.
  const Table* table_V = ShortFirst ? second : first;
  const Table* table_U = ShortFirst ? first : second;
  const SelfLanes self = self_lanes(w);
  const bool selfV = self.V >= 0, selfU = self.U >= 0;
  const Arm<NVV> self_maskV = self_lane<NVV>(self.V);
  const Arm<NVU> self_maskU = self_lane<NVU>(self.U);
  Arm<NVV> V[4];
  Arm<NVU> U[4];
  initial_arm(V, c, open, ext);
  initial_arm(U, D - c, open, ext);
  int lenV = c, lenU = D - c;  // last live lane of each arm
  int exchanges = 0;
  bool finished = true;
  for (int j = 0; j < w.ns; ++j) {
    // Invariant: lanes past lenV / lenU are dead in all four rows; rows 1
    // and 3 hold step j - 1; M is written only inside the rectangle.
    const int rectV = std::min(lenV, w.ns - j - 1), rectU = std::min(lenU, w.nl - j - 1);
    const Arm<NVV> inV = lanes_upto<NVV>(rectV);
    const Arm<NVU> inU = lanes_upto<NVU>(rectU);
    pair_values(V, shorter + j + 1, table_V + 32 * longer[j + 1], selfV, self_maskV, inV);
    pair_values(U, longer + j + 1, table_U + 32 * shorter[j + 1], selfU, self_maskU, inU);
    if constexpr (Track) {
      // In band order: the arm V from its far end towards the corner, then
      // the corner and the arm U outwards; the first strictly greater wins.
      const __m256i b = _mm256_set1_epi32(*bc->best);
      uint32_t any = 0;
      for (int m = 0; m < NVV; ++m)
        any |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(
            _mm256_and_si256(_mm256_cmpgt_epi32(V[0].v[m], b), inV.v[m]))));
      for (int m = 0; m < NVU; ++m)
        any |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(
            _mm256_and_si256(_mm256_cmpgt_epi32(U[0].v[m], b), inU.v[m]))));
      if (any) {
        int mv[8 * NVV], mu[8 * NVU];
        store(V[0], mv);
        store(U[0], mu);
        track_best<ShortFirst>(mv, rectV, mu, rectU, j, bc);
      }
    }
    lenV = prune(V, lenV, F);
    lenU = prune(U, lenU, F);
    if (lenV == 0 && lenU == 0) {
      finished = false;
      break;
    }
    Arm<NVV> outerV;
    Arm<NVU> outerU;
    Arm<NVV> aV = gap_terms(V, lenV, open, ext, &outerV);
    Arm<NVU> aU = gap_terms(U, lenU, open, ext, &outerU);
    const __m256i corner = _mm256_max_epi32(outerV.v[0], outerU.v[0]);
    aV.v[0] = _mm256_blend_epi32(aV.v[0], corner, 1);
    aU.v[0] = _mm256_blend_epi32(aU.v[0], corner, 1);
    running_max(aV, lenV, ext);
    running_max(aU, lenU, ext);
    V[2] = select(lanes_upto<NVV>(lenV), aV, V[2]);
    U[2] = select(lanes_upto<NVU>(lenU), aU, U[2]);
    exchange(V[0], V[1]);
    exchange(V[2], V[3]);
    exchange(U[0], U[1]);
    exchange(U[2], U[3]);
    ++exchanges;
  }
  return write_arms(buffer, D, c, exchanges, V, U, finished);
}

template <int NVV, int NVU>
AVX2_ENTRY KernelRows sweep_oriented(const KernelSweep& w, const KernelScores& sc, int* buffer,
                               KernelBest* bc) {
  return sweep_by_tables(w, sc, bc != nullptr,
                         [&](auto short_first, auto track, const auto* first, const auto* second) {
                           return sweep<NVV, NVU, short_first(), track()>(w, first, second, buffer,
                                                                          bc);
                         });
}

template <int NVV>
AVX2_ENTRY KernelRows sweep_sized(const KernelSweep& w, const KernelScores& sc, int* buffer,
                            KernelBest* bc) {
  switch ((w.D - w.c) / 8) {
    case 0: return sweep_oriented<NVV, 1>(w, sc, buffer, bc);
    case 1: return sweep_oriented<NVV, 2>(w, sc, buffer, bc);
    case 2: return sweep_oriented<NVV, 3>(w, sc, buffer, bc);
    default: return sweep_oriented<NVV, 4>(w, sc, buffer, bc);
  }
}

}  // namespace

bool kernel_avx2_available() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool kernel_avx2_fits(const KernelSweep& w, long capacity) {
  return arms_fit(w, capacity, 32);
}

KernelRows kernel_sweep_avx2(const KernelSweep& w, const KernelScores& scores, int* buffer,
                             KernelBest* bc) {
  if (w.c < 8) return sweep_sized<1>(w, scores, buffer, bc);
  return sweep_sized<2>(w, scores, buffer, bc);
}
