// The runs of an ungapped end extension on its shifted diagonals, side by
// side in AVX2 registers (ungapped_avx2.cpp) or in one AVX-512 register
// (ungapped_avx512.cpp). Each function needs its *_available().
#pragma once

bool ungapped_avx2_available();
bool ungapped_avx512_available();

// One round of up to 16 diagonals at once. At pair k (step 1 or -1) lane i
// reads the second-sequence letter window[step * k + order[i]] against the
// first-sequence letter a[step * k], scored flat8[32 * a + b]. Every lane in
// `live` starts at pair k with the score base + |shift[i] - from_shift| * ext
// before it and adds each pair's score until the score falls below -X or
// pair `end` is reached. Each lane's best starts at `from`; a pair whose
// score exceeds the lane's best (the first pair of a rise) sets best[i] and
// best_k[i]; pairs at which a lane fell do not count. Lanes outside `live`
// do nothing. Shifts and from_shift lie within -8 .. 8.
struct LaneRound {
  const unsigned char* a;
  int step;
  const unsigned char* window;
  const unsigned char* order;  // 16 entries
  const int* shift;            // 16 entries
  int k;
  int end;
  int X;
  const signed char* flat8;
  unsigned live;
  int base;
  int from_shift;
  int ext;
  int from;
  int largest;  // no score of flat8 is above it
};

// The lanes that reached `end` without falling, and those whose best rose
// (best_k[i] is -1 for the others).
struct LaneOutcome {
  unsigned reached;
  unsigned improved;
};

LaneOutcome ungapped_lanes_avx2(const LaneRound& round, int* best, int* best_k);

// The same in one AVX-512 register. The window's bytes 0 .. 15 are read
// under a mask, only those that some lane in `live` reads: the window may
// point straight into the second sequence. When no running lane's score can
// leave the int16 range, the lanes are int16 in half a register.
LaneOutcome ungapped_lanes_avx512(const LaneRound& round, int* best, int* best_k);
