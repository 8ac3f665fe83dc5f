// The shifted runs of an ungapped end extension with all 16 lanes in one
// AVX-512 register: the loop of ungapped_avx2.cpp (its comment tells why
// lanes), with mask registers for the lanes that have fallen and masked
// loads, so that a lane reads its letters only while it runs.
//
// Every function here is compiled for AVX-512 (F, BW, VL) and runs only
// after ungapped_avx512_available() said the processor has it.

#include "align/avx512_intrinsics.h"

#include "align/ungapped_vector.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#define AVX512_ENTRY __attribute__((target("avx512f,avx512bw,avx512vl")))

bool ungapped_avx512_available() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl");
  return has;
}

namespace {

// The scores of one pair for the 16 lanes, as bytes: the first-sequence
// letter's row of flat8, read at each lane's window byte.
__attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline __m128i pair_scores(
    const unsigned char* a, const unsigned char* window, const signed char* flat8, int step, int k,
    __mmask16 read, __m128i lanes_order) {
  const signed char* row = flat8 + 32 * a[step * k];
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
  const __m128i l = _mm_shuffle_epi8(_mm_maskz_loadu_epi8(read, window + step * k), lanes_order);
  // Bit 4 of the letter picks the row's half; the shuffles read bits 0-3.
  return _mm_blendv_epi8(_mm_shuffle_epi8(lo, l), _mm_shuffle_epi8(hi, l), _mm_slli_epi16(l, 3));
}

// Whether every score a running lane holds fits in int16: it starts within
// |base| + 16 |ext| (or at most `from` for its best), rises by at most
// `largest` a pair, and runs only while at or above -X (falling by at most
// 128 at the pair where it stops); pair indices stay below `end`.
bool fits_int16(const LaneRound& r) {
  constexpr int64_t LIMIT = 32767 - 128;
  const int64_t start = std::max<int64_t>(std::abs(int64_t{r.base}) + 16 * std::abs(int64_t{r.ext}),
                                          std::abs(int64_t{r.from}));
  const int64_t pairs = std::max(0, r.end - r.k);
  return r.end <= LIMIT && r.X >= 0 && r.X <= LIMIT && r.largest <= 127 &&
         start + pairs * std::max(r.largest, 0) <= LIMIT;
}

}  // namespace

// Invariant of the step loops: sum holds each lane's score before pair k,
// top its best, at the pair of that best (-1: none yet), and `out` has the
// lanes that have fallen or do not run. Lanes that are out go on adding
// scores that nothing reads.
AVX512_ENTRY LaneOutcome ungapped_lanes_avx512(const LaneRound& round, int* best, int* best_k) {
  const unsigned char* a = round.a;
  const unsigned char* window = round.window;
  const signed char* flat8 = round.flat8;
  const int step = round.step, end = round.end;
  const unsigned live = round.live;
  int k = round.k;
  const __m512i one = _mm512_set1_epi32(1);
  const __m128i lanes_order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(round.order));
  // The window bytes the live lanes read.
  const __mmask16 read = static_cast<__mmask16>(_mm512_mask_reduce_or_epi32(
      static_cast<__mmask16>(live),
      _mm512_sllv_epi32(one, _mm512_cvtepu8_epi32(lanes_order))));
  // Lane i starts from base + |shift[i] - from_shift| * ext.
  const __m512i d = _mm512_abs_epi32(
      _mm512_sub_epi32(_mm512_loadu_si512(round.shift), _mm512_set1_epi32(round.from_shift)));
  const __m512i start = _mm512_add_epi32(_mm512_set1_epi32(round.base),
                                         _mm512_mullo_epi32(d, _mm512_set1_epi32(round.ext)));
  __mmask16 out = static_cast<__mmask16>(~live);
  bool all_out = false;
  unsigned improved;
  if (fits_int16(round)) {
    const __m256i floor = _mm256_set1_epi16(static_cast<short>(-round.X));
    const __m256i one16 = _mm256_set1_epi16(1);
    __m256i sum = _mm512_cvtepi32_epi16(start);
    __m256i top = _mm256_set1_epi16(static_cast<short>(round.from));
    __m256i at = _mm256_set1_epi16(-1), kv = _mm256_set1_epi16(static_cast<short>(k));
    for (; k < end; k++) {
      const __m128i sc = pair_scores(a, window, flat8, step, k, read, lanes_order);
      sum = _mm256_add_epi16(sum, _mm256_cvtepi8_epi16(sc));
      out = _kor_mask16(out, _mm256_cmpgt_epi16_mask(floor, sum));
      const __mmask16 running = _knot_mask16(out);
      const __mmask16 up = _mm256_mask_cmpgt_epi16_mask(running, sum, top);
      top = _mm256_mask_max_epi16(top, running, top, sum);
      at = _mm256_mask_mov_epi16(at, up, kv);
      if (_kortestc_mask16_u8(out, out)) {
        all_out = true;
        break;
      }
      kv = _mm256_add_epi16(kv, one16);
    }
    _mm512_storeu_si512(best, _mm512_cvtepi16_epi32(top));
    _mm512_storeu_si512(best_k, _mm512_cvtepi16_epi32(at));
    improved = _mm256_cmpneq_epi16_mask(at, _mm256_set1_epi16(-1));
  } else {
    const __m512i floor = _mm512_set1_epi32(-round.X);
    __m512i sum = start;
    __m512i top = _mm512_set1_epi32(round.from);
    __m512i at = _mm512_set1_epi32(-1), kv = _mm512_set1_epi32(k);
    for (; k < end; k++) {
      const __m128i sc = pair_scores(a, window, flat8, step, k, read, lanes_order);
      sum = _mm512_add_epi32(sum, _mm512_cvtepi8_epi32(sc));
      out = _kor_mask16(out, _mm512_cmpgt_epi32_mask(floor, sum));
      // The best as a maximum, so that it waits on nothing but itself from
      // one pair to the next; its pair moves where the sum is strictly above.
      const __mmask16 running = _knot_mask16(out);
      const __mmask16 up = _mm512_mask_cmpgt_epi32_mask(running, sum, top);
      top = _mm512_mask_max_epi32(top, running, top, sum);
      at = _mm512_mask_mov_epi32(at, up, kv);
      if (_kortestc_mask16_u8(out, out)) {
        all_out = true;
        break;
      }
      kv = _mm512_add_epi32(kv, one);
    }
    _mm512_storeu_si512(best, top);
    _mm512_storeu_si512(best_k, at);
    improved = _mm512_cmpneq_epi32_mask(at, _mm512_set1_epi32(-1));
  }
  if (all_out) return {0, improved};
  return {~static_cast<unsigned>(out) & 0xFFFF, improved};
}
