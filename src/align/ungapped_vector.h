// The runs of an ungapped end extension on its shifted diagonals, side by
// side in AVX2 registers (ungapped_avx2.cpp) or in one AVX-512 register
// (ungapped_avx512.cpp). Each function needs its *_available().
#pragma once

bool ungapped_avx2_available();
bool ungapped_avx512_available();

// Runs on up to 16 diagonals at once, lane j reading the second-sequence
// letter window[step * k + j] at pair k (step 1 or -1) against the
// first-sequence letter a[step * k], scored flat8[32 * a + b]. Every lane in
// `live` starts at pair k with the score start[j] before it and adds each
// pair's score until the score falls below -X or pair `end` is reached. A
// pair whose score exceeds best[j] (the lane's best so far: the first pair
// of a rise) sets best[j] and best_k[j]; pairs at which a lane fell do not
// count. Lanes outside `live` do nothing. Returns the lanes that reached
// `end` without falling.
unsigned ungapped_lanes_avx2(const unsigned char* a, int step, const unsigned char* window, int k,
                             int end, int X, const signed char* flat8, unsigned live,
                             const int* start, int* best, int* best_k);

// The same in one AVX-512 register. Lane j reads window[step * k + j] only
// while j is in `live` (masked loads): the window may point straight into
// the second sequence.
unsigned ungapped_lanes_avx512(const unsigned char* a, int step, const unsigned char* window,
                               int k, int end, int X, const signed char* flat8, unsigned live,
                               const int* start, int* best, int* best_k);
