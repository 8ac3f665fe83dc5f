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
#define AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline

bool ungapped_avx512_available() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl");
  return has;
}

namespace {

// The scores of one pair for the 16 lanes, as bytes: the first-sequence
// letter's row of flat8, read at each lane's window byte.
AVX512_INLINE __m128i pair_scores(const unsigned char* a, const unsigned char* window,
                                  const signed char* flat8, int step, int k, __mmask16 read,
                                  __m128i lanes_order) {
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

// The two forms of the lanes: int32 in a whole register, int16 in half of
// one (the same lane numbers, the same masks).
struct Wide {
  using V = __m512i;
  static AVX512_INLINE V splat(int x) { return _mm512_set1_epi32(x); }
  static AVX512_INLINE V from32(__m512i x) { return x; }
  static AVX512_INLINE __m512i to32(V x) { return x; }
  static AVX512_INLINE V widen(__m128i bytes) { return _mm512_cvtepi8_epi32(bytes); }
  static AVX512_INLINE V add(V a, V b) { return _mm512_add_epi32(a, b); }
  static AVX512_INLINE __mmask16 above(V a, V b) { return _mm512_cmpgt_epi32_mask(a, b); }
  static AVX512_INLINE __mmask16 above(__mmask16 k, V a, V b) {
    return _mm512_mask_cmpgt_epi32_mask(k, a, b);
  }
  static AVX512_INLINE __mmask16 differ(V a, V b) { return _mm512_cmpneq_epi32_mask(a, b); }
  static AVX512_INLINE V max(V src, __mmask16 k, V a, V b) {
    return _mm512_mask_max_epi32(src, k, a, b);
  }
  static AVX512_INLINE V mov(V src, __mmask16 k, V a) { return _mm512_mask_mov_epi32(src, k, a); }
};
struct Narrow {
  using V = __m256i;
  static AVX512_INLINE V splat(int x) { return _mm256_set1_epi16(static_cast<short>(x)); }
  static AVX512_INLINE V from32(__m512i x) { return _mm512_cvtepi32_epi16(x); }
  static AVX512_INLINE __m512i to32(V x) { return _mm512_cvtepi16_epi32(x); }
  static AVX512_INLINE V widen(__m128i bytes) { return _mm256_cvtepi8_epi16(bytes); }
  static AVX512_INLINE V add(V a, V b) { return _mm256_add_epi16(a, b); }
  static AVX512_INLINE __mmask16 above(V a, V b) { return _mm256_cmpgt_epi16_mask(a, b); }
  static AVX512_INLINE __mmask16 above(__mmask16 k, V a, V b) {
    return _mm256_mask_cmpgt_epi16_mask(k, a, b);
  }
  static AVX512_INLINE __mmask16 differ(V a, V b) { return _mm256_cmpneq_epi16_mask(a, b); }
  static AVX512_INLINE V max(V src, __mmask16 k, V a, V b) {
    return _mm256_mask_max_epi16(src, k, a, b);
  }
  static AVX512_INLINE V mov(V src, __mmask16 k, V a) { return _mm256_mask_mov_epi16(src, k, a); }
};

// Invariant of the step loop: sum holds each lane's score before pair k,
// top its best, at the pair of that best (-1: none yet), and `out` has the
// lanes that have fallen or do not run. Lanes that are out go on adding
// scores that nothing reads.
template <class L>
AVX512_INLINE LaneOutcome run_lanes(const LaneRound& round, __m512i start, __mmask16 read,
                                    __m128i lanes_order, int* best, int* best_k) {
  using V = typename L::V;
  const int step = round.step, end = round.end;
  int k = round.k;
  const V floor = L::splat(-round.X), one = L::splat(1);
  V sum = L::from32(start), top = L::splat(round.from);
  V at = L::splat(-1), kv = L::splat(k);
  __mmask16 out = static_cast<__mmask16>(~round.live);
  bool all_out = false;
  for (; k < end; k++) {
    const __m128i sc = pair_scores(round.a, round.window, round.flat8, step, k, read, lanes_order);
    sum = L::add(sum, L::widen(sc));
    out = _kor_mask16(out, L::above(floor, sum));
    // The best as a maximum, so that it waits on nothing but itself from
    // one pair to the next; its pair moves where the sum is strictly above.
    const __mmask16 running = _knot_mask16(out);
    const __mmask16 up = L::above(running, sum, top);
    top = L::max(top, running, top, sum);
    at = L::mov(at, up, kv);
    if (_kortestc_mask16_u8(out, out)) {
      all_out = true;
      break;
    }
    kv = L::add(kv, one);
  }
  _mm512_storeu_si512(best, L::to32(top));
  _mm512_storeu_si512(best_k, L::to32(at));
  const unsigned improved = L::differ(at, L::splat(-1));
  if (all_out) return {0, improved};
  return {~static_cast<unsigned>(out) & 0xFFFF, improved};
}

}  // namespace

AVX512_ENTRY LaneOutcome ungapped_lanes_avx512(const LaneRound& round, int* best, int* best_k) {
  const __m512i one = _mm512_set1_epi32(1);
  const __m128i lanes_order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(round.order));
  // The window bytes the live lanes read.
  const __mmask16 read = static_cast<__mmask16>(_mm512_mask_reduce_or_epi32(
      static_cast<__mmask16>(round.live),
      _mm512_sllv_epi32(one, _mm512_cvtepu8_epi32(lanes_order))));
  // Lane i starts from base + |shift[i] - from_shift| * ext.
  const __m512i d = _mm512_abs_epi32(
      _mm512_sub_epi32(_mm512_loadu_si512(round.shift), _mm512_set1_epi32(round.from_shift)));
  const __m512i start = _mm512_add_epi32(_mm512_set1_epi32(round.base),
                                         _mm512_mullo_epi32(d, _mm512_set1_epi32(round.ext)));
  if (fits_int16(round))
    return run_lanes<Narrow>(round, start, read, lanes_order, best, best_k);
  return run_lanes<Wide>(round, start, read, lanes_order, best, best_k);
}
