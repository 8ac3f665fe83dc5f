// The runs of an ungapped end extension on its shifted diagonals, side by
// side in AVX2 registers (ungapped_avx2.cpp) or in one AVX-512 register
// (ungapped_avx512.cpp). Each function needs its *_available().
#pragma once

bool ungapped_avx2_available();
bool ungapped_avx512_available();

// Runs on up to 16 diagonals at once. At pair k (step 1 or -1) lane i reads
// the second-sequence letter window[step * k + order[i]] against the
// first-sequence letter a[step * k], scored flat8[32 * a + b]. Every lane in
// `live` starts at pair k with the score start[i] before it and adds each
// pair's score until the score falls below -X or pair `end` is reached.
// Each lane's best starts at `from`; a pair whose score exceeds the lane's
// best (the first pair of a rise) sets best[i] and best_k[i]; pairs at which
// a lane fell do not count. best_k[i] is -1 where the best stayed. Lanes
// outside `live` do nothing. Returns the lanes that reached `end` without
// falling.
unsigned ungapped_lanes_avx2(const unsigned char* a, int step, const unsigned char* window,
                             const unsigned char* order, int k, int end, int X,
                             const signed char* flat8, unsigned live, const int* start, int from,
                             int* best, int* best_k);

// The same in one AVX-512 register. The window's bytes 0 .. 15 are read
// under a mask, only those that some lane in `live` reads: the window may
// point straight into the second sequence.
unsigned ungapped_lanes_avx512(const unsigned char* a, int step, const unsigned char* window,
                               const unsigned char* order, int k, int end, int X,
                               const signed char* flat8, unsigned live, const int* start,
                               int from, int* best, int* best_k);
