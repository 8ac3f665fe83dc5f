// The sweep of the gapped kernel with each arm of the band in one AVX-512
// register: the algorithm of kernel_avx2.cpp (its comment gives the arms,
// the pairing of letters and the gap rule), with 16 lanes an arm, mask
// registers for the lanes in play and lane shifts by valignd. A step waits
// on few operations: the gap terms from the previous step are taken before
// the step's M, and the gap scan along an arm takes two rounds of three
// shifts. It serves bands whose arms have at most 16 lanes each; the cells
// are the same int32 values as the plain sweep's.
//
// Every function here is compiled for AVX-512F and runs only after
// kernel_avx512_available() said the processor has it.

#include "align/avx512_intrinsics.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "align/kernel.h"
#include "align/kernel_lanes.h"
#include "align/kernel_sweep.h"

// Helpers pass vectors by value, so they are always inlined into the
// entry functions.
#define AVX512 __attribute__((target("avx512f"), always_inline)) inline
#define AVX512_ENTRY __attribute__((target("avx512f")))

namespace {

using namespace kernel_lanes;
using Lanes = __mmask16;
constexpr int MINF = KERNEL_MINUS_INFINITY;

// Lanes 0 .. last (none when last < 0).
inline Lanes upto(int last) {
  if (last < 0) return 0;
  return last >= 15 ? Lanes{0xFFFF} : static_cast<Lanes>((2u << last) - 1);
}

AVX512 __m512i splat(int x) { return _mm512_set1_epi32(x); }

// Lane i receives lane i - S; lanes below S receive arbitrary values.
template <int S>
AVX512 __m512i shift_out(__m512i a) {
  return _mm512_alignr_epi32(a, a, 16 - S);
}

// Lane i receives lane i + 1; the last lane receives an arbitrary value.
AVX512 __m512i shift_in(__m512i a) { return _mm512_alignr_epi32(a, a, 1); }

// The running maximum over lanes 0 .. len of b, the gap values less i ext
// in lane i: lane i receives the largest b[m], m <= i. Two rounds of three
// lane shifts each (1, 2, 3, then 4, 8, 12), their maxima taken as trees,
// so that the chain from b to the result is two shifts and four maxima
// long. The low lanes take the int32 minimum, which no b goes below, so the
// maxima are those of the plain sweep's scan along the arm.
AVX512 __m512i running_max(__m512i b, int len) {
  const __m512i low = splat(INT32_MIN);
  if (len >= 1) {
    const __m512i near = _mm512_max_epi32(b, _mm512_alignr_epi32(b, low, 15));
    if (len >= 2) {
      const __m512i far = len >= 3 ? _mm512_max_epi32(_mm512_alignr_epi32(b, low, 14),
                                                      _mm512_alignr_epi32(b, low, 13))
                                   : _mm512_alignr_epi32(b, low, 14);
      b = _mm512_max_epi32(near, far);
    } else {
      b = near;
    }
  }
  if (len >= 4) {
    const __m512i near = _mm512_max_epi32(b, _mm512_alignr_epi32(b, low, 12));
    if (len >= 8) {
      const __m512i far = _mm512_max_epi32(_mm512_alignr_epi32(b, low, 8),
                                           _mm512_alignr_epi32(b, low, 4));
      b = _mm512_max_epi32(near, far);
    } else {
      b = near;
    }
  }
  return b;
}

// Scores of one arm's letters (lane i = letters[i]) against a fixed letter
// whose 32 scores are `row`: two 16-entry byte shuffles chosen by bit 4 of
// the letter code when every score fits in a byte, a gather otherwise.
AVX512 __m512i arm_scores(const unsigned char* letters, const signed char* row) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
  const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(letters));
  const __m128i s =
      _mm_blendv_epi8(_mm_shuffle_epi8(lo, l), _mm_shuffle_epi8(hi, l), _mm_slli_epi16(l, 3));
  return _mm512_cvtepi8_epi32(s);
}

AVX512 __m512i arm_scores(const unsigned char* letters, const int* row) {
  const __m512i idx =
      _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(letters)));
  return _mm512_i32gather_epi32(idx, row, 4);
}

// One arm's rows: current M, previous M, current I, previous I.
struct Arm {
  __m512i Mc, Mp, Ic, Ip;
};

// The rows before the first step, for an arm whose lanes 0 .. last lie in
// the band (the values of initial_lane).
AVX512 Arm initial_arm(int last, int open, int ext) {
  const Lanes in = upto(last), corner = in & 1, out = in & ~1;
  const __m512i minf = splat(MINF), zero = _mm512_setzero_si512();
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // open + ext * (i - 1) on the arm's lanes past the corner
  const __m512i gaps = _mm512_add_epi32(_mm512_mullo_epi32(lane, splat(ext)), splat(open - ext));
  const __m512i M = _mm512_mask_mov_epi32(minf, in, zero);
  return Arm{M, _mm512_mask_mov_epi32(minf, corner, zero), M,
             _mm512_mask_mov_epi32(minf, out, gaps)};
}

AVX512_ENTRY KernelRows write_arms(int* buffer, int D, int c, int exchanges, const Arm& V,
                                   const Arm& U, bool finished) {
  int lanesV[4][16], lanesU[4][16];
  const __m512i* v[4] = {&V.Mc, &V.Mp, &V.Ic, &V.Ip};
  const __m512i* u[4] = {&U.Mc, &U.Mp, &U.Ic, &U.Ip};
  for (int q = 0; q < 4; ++q) {
    _mm512_storeu_si512(lanesV[q], *v[q]);
    _mm512_storeu_si512(lanesU[q], *u[q]);
  }
  const int* const rv[4] = {lanesV[0], lanesV[1], lanesV[2], lanesV[3]};
  const int* const ru[4] = {lanesU[0], lanesU[1], lanesU[2], lanesU[3]};
  return write_rows(buffer, D, c, exchanges, rv, ru, finished);
}

// Step j's M over one arm: lane i of the letters faces the fixed letter;
// the lane pairing a letter with itself scores minus infinity; lanes `in`
// (the rectangle) are written.
template <class Row>
AVX512 void pair_values(Arm& a, const unsigned char* letters, const Row* row, Lanes self,
                        Lanes in) {
  __m512i s = arm_scores(letters, row);
  if (self) s = _mm512_mask_mov_epi32(s, self, splat(MINF));  // the same every step
  a.Mc = _mm512_mask_add_epi32(a.Mc, in, s, _mm512_max_epi32(a.Mp, a.Ip));
}

// Lanes 1 .. len of an arm after pruning: the live end moves towards the
// corner over the lanes whose M is below the floor in both rows.
AVX512 int prune(Arm& a, int len, int floor) {
  const __m512i f = splat(floor - 1);
  const uint32_t keep = (_mm512_cmpgt_epi32_mask(a.Mc, f) | _mm512_cmpgt_epi32_mask(a.Mp, f)) &
                        ~1u & static_cast<uint32_t>((uint64_t{2} << len) - 1);
  const int live = keep ? 31 - __builtin_clz(keep) : 0;
  // Most steps keep the live end: `len` itself is then returned, so that the
  // next masks wait on the (predicted) branch, not on this step's values.
  if (__builtin_expect(live == len, 1)) return len;
  const Lanes in = upto(live);
  const __m512i minf = splat(MINF);
  a.Mc = _mm512_mask_mov_epi32(minf, in, a.Mc);
  a.Mp = _mm512_mask_mov_epi32(minf, in, a.Mp);
  a.Ic = _mm512_mask_mov_epi32(minf, in, a.Ic);
  a.Ip = _mm512_mask_mov_epi32(minf, in, a.Ip);
  return live;
}

// Gap values of one arm before the running maximum, less i ext in lane i
// (`ramp`): A[i] from the previous step's neighbour outwards and the current
// step's neighbour inwards; only the latter at the live end; the corner's
// value in lane 0. `outer` (the former, from the previous step's rows, with
// the corner, the int32 minimum past len - 1) is ready before the step's M;
// the current neighbour is one lane shift and one addition behind it.
AVX512 __m512i outer_terms(const Arm& a, int open, int ext) {
  return shift_in(_mm512_max_epi32(_mm512_add_epi32(a.Ip, splat(ext)),
                                   _mm512_add_epi32(a.Mp, splat(open))));
}
AVX512 __m512i gap_terms(const Arm& a, int len, __m512i outer, __m512i corner,
                         __m512i open_ramp, __m512i ramp) {
  const __m512i low = splat(INT32_MIN);
  __m512i o = _mm512_mask_sub_epi32(low, upto(len - 1), outer, ramp);
  o = _mm512_mask_mov_epi32(o, 1, corner);
  const __m512i inner = _mm512_mask_add_epi32(low, 0xFFFE, shift_out<1>(a.Mc), open_ramp);
  return _mm512_max_epi32(o, inner);
}

AVX512 void next_step(Arm& a) {
  const __m512i m = a.Mc, i = a.Ic;
  a.Mc = a.Mp;
  a.Mp = m;
  a.Ic = a.Ip;
  a.Ip = i;
}

template <bool ShortFirst, bool Track, class Table>
AVX512_ENTRY KernelRows sweep(const KernelSweep& w, const Table* first, const Table* second,
                              int* buffer, KernelBest* bc) {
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
  const Lanes selfV = self.V >= 0 ? static_cast<Lanes>(1u << self.V) : Lanes{0};
  const Lanes selfU = self.U >= 0 ? static_cast<Lanes>(1u << self.U) : Lanes{0};
  Arm V = initial_arm(c, open, ext), U = initial_arm(D - c, open, ext);
  const __m512i ramp = _mm512_mullo_epi32(  // lane i: i ext
      _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), splat(ext));
  const __m512i open_ramp = _mm512_sub_epi32(splat(open), ramp);
  int lenV = c, lenU = D - c;  // last live lane of each arm
  int exchanges = 0;
  bool finished = true;
  for (int j = 0; j < w.ns; ++j) {
    // Invariant: lanes past lenV / lenU are dead in all four rows; Mp and
    // Ip hold step j - 1; M is written only inside the rectangle.
    const int rectV = std::min(lenV, w.ns - j - 1), rectU = std::min(lenU, w.nl - j - 1);
    // From step j - 1's rows, before pruning (which kills only dead lanes).
    __m512i outerV = outer_terms(V, open, ext), outerU = outer_terms(U, open, ext);
    const Lanes inV = upto(rectV), inU = upto(rectU);
    pair_values(V, shorter + j + 1, table_V + 32 * longer[j + 1], selfV, inV);
    pair_values(U, longer + j + 1, table_U + 32 * shorter[j + 1], selfU, inU);
    if constexpr (Track) {
      const __m512i b = splat(*bc->best);
      if (_mm512_mask_cmpgt_epi32_mask(inV, V.Mc, b) | _mm512_mask_cmpgt_epi32_mask(inU, U.Mc, b)) {
        int mv[16], mu[16];
        _mm512_storeu_si512(mv, V.Mc);
        _mm512_storeu_si512(mu, U.Mc);
        track_best<ShortFirst>(mv, rectV, mu, rectU, j, bc);
      }
    }
    lenV = prune(V, lenV, F);
    lenU = prune(U, lenU, F);
    if (lenV == 0 && lenU == 0) {
      finished = false;
      break;
    }
    // The corner takes the gap neighbours of the previous step on both arms;
    // an arm pruned to its corner lane alone gives its killed lane 1.
    const __m512i killed = splat(std::max(MINF + ext, MINF + open));
    const __m512i corner =
        _mm512_max_epi32(lenV >= 1 ? outerV : killed, lenU >= 1 ? outerU : killed);
    const __m512i bV = running_max(gap_terms(V, lenV, outerV, corner, open_ramp, ramp), lenV);
    const __m512i bU = running_max(gap_terms(U, lenU, outerU, corner, open_ramp, ramp), lenU);
    V.Ic = _mm512_mask_add_epi32(V.Ic, upto(lenV), bV, ramp);
    U.Ic = _mm512_mask_add_epi32(U.Ic, upto(lenU), bU, ramp);
    next_step(V);
    next_step(U);
    ++exchanges;
  }
  return write_arms(buffer, D, c, exchanges, V, U, finished);
}

}  // namespace

bool kernel_avx512_available() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

bool kernel_avx512_fits(const KernelSweep& w, long capacity) {
  return arms_fit(w, capacity, 16);
}

KernelRows kernel_sweep_avx512(const KernelSweep& w, const KernelScores& sc, int* buffer,
                               KernelBest* bc) {
  return sweep_by_tables(w, sc, bc != nullptr,
                         [&](auto short_first, auto track, const auto* first, const auto* second) {
                           return sweep<short_first(), track()>(w, first, second, buffer, bc);
                         });
}
