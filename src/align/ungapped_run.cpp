#include "align/ungapped_run.h"

#include <immintrin.h>

#include <cstdint>

int ungapped_run_plain(const UngappedRun& run, int k, int* s, int* best, int* best_k) {
  int total = *s;
  for (; k < run.Lmax; k++) {
    const long at = long{run.step} * k;
    total += run.flat[run.a[at] * 32 + run.b[at]];
    if (total < run.floor) break;
    if (total > *best) {
      *best = total;
      *best_k = k;
    }
  }
  *s = total;
  return k;
}

bool ungapped_avx2_available() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

namespace {

// Helpers pass vectors by value: always inlined into their AVX2 caller.
#define AVX2 __attribute__((target("avx2"), always_inline)) inline

// Eight letters of pairs k .. k + 7 in pair order.
template <int Step>
AVX2 __m256i letters(const unsigned char* p, int k) {
  if constexpr (Step > 0) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)));
  } else {
    const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - k - 7));
    const __m128i reversed = _mm_shuffle_epi8(raw, _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, -1, -1,
                                                                 -1, -1, -1, -1, -1, -1));
    return _mm256_cvtepu8_epi32(reversed);
  }
}

// Lane i receives lane i - S, lanes below S receive 0.
template <int S>
AVX2 __m256i shift_in_zeros(__m256i v) {
  const __m256i idx = _mm256_setr_epi32((0 - S) & 7, (1 - S) & 7, (2 - S) & 7, (3 - S) & 7,
                                        (4 - S) & 7, (5 - S) & 7, (6 - S) & 7, (7 - S) & 7);
  return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, idx), _mm256_setzero_si256(),
                            (1 << S) - 1);
}

AVX2 int lane_max(__m256i v) {
  __m256i m = _mm256_max_epi32(v, _mm256_permute2x128_si256(v, v, 1));
  m = _mm256_max_epi32(m, _mm256_shuffle_epi32(m, 0x4E));
  m = _mm256_max_epi32(m, _mm256_shuffle_epi32(m, 0xB1));
  return _mm256_cvtsi256_si32(m);
}

// Eight pairs at a time: the running totals are a prefix sum of the pair
// scores; the first total below the floor ends the run, and the best of the
// totals before it (the first of equal ones) is the run's new best.
template <int Step>
__attribute__((target("avx2"))) int run_avx2(const UngappedRun& run, int k, int* s, int* best,
                                             int* best_k) {
  const __m256i floor = _mm256_set1_epi32(run.floor);
  const __m256i lowest = _mm256_set1_epi32(INT32_MIN);
  int total = *s;
  for (; k + 8 <= run.Lmax; k += 8) {
    const __m256i idx = _mm256_add_epi32(_mm256_slli_epi32(letters<Step>(run.a, k), 5),
                                         letters<Step>(run.b, k));
    __m256i p = _mm256_i32gather_epi32(run.flat, idx, 4);
    p = _mm256_add_epi32(p, shift_in_zeros<1>(p));
    p = _mm256_add_epi32(p, shift_in_zeros<2>(p));
    p = _mm256_add_epi32(p, shift_in_zeros<4>(p));
    p = _mm256_add_epi32(p, _mm256_set1_epi32(total));
    const unsigned below =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(floor, p))));
    const int stop = below ? __builtin_ctz(below) : 8;
    const __m256i counted =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(stop), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i candidates = _mm256_blendv_epi8(lowest, p, counted);
    const int top = lane_max(candidates);
    if (top > *best) {
      const unsigned at = static_cast<unsigned>(_mm256_movemask_ps(
          _mm256_castsi256_ps(_mm256_cmpeq_epi32(candidates, _mm256_set1_epi32(top)))));
      *best = top;
      *best_k = k + __builtin_ctz(at);
    }
    if (stop < 8) {
      alignas(32) int lanes[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), p);
      *s = lanes[stop];
      return k + stop;
    }
    total = _mm256_extract_epi32(p, 7);
  }
  *s = total;
  return ungapped_run_plain(run, k, s, best, best_k);
}

}  // namespace

int ungapped_run_avx2(const UngappedRun& run, int k, int* s, int* best, int* best_k) {
  return run.step > 0 ? run_avx2<1>(run, k, s, best, best_k) : run_avx2<-1>(run, k, s, best, best_k);
}
