// The shifted runs of an ungapped end extension in AVX2 registers. Each
// shifted run is short (half of them fall at their first pair), so taking
// them one after the other spends most of its time on the branch that ends
// each run. Here a lane is a diagonal: one step scores one first-sequence
// letter against the 16 second-sequence letters of a window, with two byte
// shuffles of that letter's row of scores, and each lane keeps its own
// running score, its best and whether it has fallen. Lane arithmetic is the
// plain loop's, pair by pair, so each lane's result equals that loop's.
//
// Every function here is compiled for AVX2 and runs only after
// ungapped_avx2_available() said the processor has it.
#include <immintrin.h>

#include "align/ungapped_vector.h"

#define AVX2 __attribute__((target("avx2"), always_inline)) inline
#define AVX2_ENTRY __attribute__((target("avx2")))

namespace {

// All ones in the lanes of `bits` (lane i: bit i).
AVX2 __m256i lane_mask(unsigned bits) {
  const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  const __m256i v = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits & 0xFF)), bit);
  return _mm256_cmpeq_epi32(v, bit);
}

AVX2 unsigned lanes(__m256i mask) {
  return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(mask)));
}

AVX2 __m256i load8(const int* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

AVX2 void store8(int* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Lanes i .. i + 7 start from base + |shift[i] - from_shift| * ext.
AVX2 __m256i lane_starts(const LaneRound& round, int i) {
  const __m256i d = _mm256_abs_epi32(
      _mm256_sub_epi32(load8(round.shift + i), _mm256_set1_epi32(round.from_shift)));
  return _mm256_add_epi32(_mm256_set1_epi32(round.base),
                          _mm256_mullo_epi32(d, _mm256_set1_epi32(round.ext)));
}

}  // namespace

bool ungapped_avx2_available() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Invariant of the step loop: lanes sum0/sum1 hold each lane's score before
// pair k, top0/top1 its best, at0/at1 the pair of that best (-1: none yet),
// and out0/out1 are all ones in the lanes that have fallen or do not run.
AVX2_ENTRY LaneOutcome ungapped_lanes_avx2(const LaneRound& round, int* best, int* best_k) {
  const unsigned char* a = round.a;
  const unsigned char* window = round.window;
  const signed char* flat8 = round.flat8;
  const int step = round.step, end = round.end, X = round.X;
  const unsigned live = round.live;
  int k = round.k;
  const int from_best = round.from;
  const __m256i floor = _mm256_set1_epi32(-X), one = _mm256_set1_epi32(1);
  const __m128i lanes_order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(round.order));
  __m256i sum0 = lane_starts(round, 0), sum1 = lane_starts(round, 8);
  __m256i top0 = _mm256_set1_epi32(from_best), top1 = top0;
  __m256i at0 = _mm256_set1_epi32(-1), at1 = at0;
  __m256i out0 = _mm256_xor_si256(lane_mask(live), _mm256_set1_epi32(-1));
  __m256i out1 = _mm256_xor_si256(lane_mask(live >> 8), _mm256_set1_epi32(-1));
  __m256i kv = _mm256_set1_epi32(k);
  bool all_out = false;
  for (; k < end; k++) {
    const signed char* row = flat8 + 32 * a[step * k];
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
    const __m128i l = _mm_shuffle_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + step * k)), lanes_order);
    // Bit 4 of the letter picks the row's half; the shuffles read bits 0-3.
    const __m128i sc = _mm_blendv_epi8(_mm_shuffle_epi8(lo, l), _mm_shuffle_epi8(hi, l),
                                       _mm_slli_epi16(l, 3));
    sum0 = _mm256_add_epi32(sum0, _mm256_cvtepi8_epi32(sc));
    sum1 = _mm256_add_epi32(sum1, _mm256_cvtepi8_epi32(_mm_srli_si128(sc, 8)));
    out0 = _mm256_or_si256(out0, _mm256_cmpgt_epi32(floor, sum0));
    out1 = _mm256_or_si256(out1, _mm256_cmpgt_epi32(floor, sum1));
    const __m256i up0 = _mm256_andnot_si256(out0, _mm256_cmpgt_epi32(sum0, top0));
    const __m256i up1 = _mm256_andnot_si256(out1, _mm256_cmpgt_epi32(sum1, top1));
    top0 = _mm256_blendv_epi8(top0, sum0, up0);
    top1 = _mm256_blendv_epi8(top1, sum1, up1);
    at0 = _mm256_blendv_epi8(at0, kv, up0);
    at1 = _mm256_blendv_epi8(at1, kv, up1);
    if (lanes(_mm256_and_si256(out0, out1)) == 0xFF) {
      all_out = true;
      break;
    }
    kv = _mm256_add_epi32(kv, one);
  }
  store8(best, top0);
  store8(best + 8, top1);
  store8(best_k, at0);
  store8(best_k + 8, at1);
  const __m256i none = _mm256_set1_epi32(-1);
  const unsigned improved = (~lanes(_mm256_cmpeq_epi32(at0, none)) & 0xFF) |
                            (~lanes(_mm256_cmpeq_epi32(at1, none)) & 0xFF) << 8;
  if (all_out) return {0, improved};
  return {(~lanes(out0) & 0xFF) | (~lanes(out1) & 0xFF) << 8, improved};
}
