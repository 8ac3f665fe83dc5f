// One diagonal run of the ungapped end extension, on plain values.
#pragma once

// The run scores pair k = k, k + 1, ... while k < Lmax: pair k is
// a[step * k] / b[step * k], scored flat[a * 32 + b] (the matrix row-major).
// It adds each pair's score to *s, stops when the total falls below `floor`
// (that pair not counted as a best) and records every total strictly above
// *best in *best and *best_k. Returns the index it stopped at, or Lmax.
struct UngappedRun {
  const unsigned char* a;
  const unsigned char* b;
  int step;
  int Lmax;
  int floor;
  const int* flat;
};

int ungapped_run_plain(const UngappedRun& run, int k, int* s, int* best, int* best_k);
bool ungapped_avx2_available();
int ungapped_run_avx2(const UngappedRun& run, int k, int* s, int* best, int* best_k);
