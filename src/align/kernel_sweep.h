// The sweep of the gapped kernel on plain values: the lattice, the band, the
// scoring and the row buffer are all arguments (see kernel.h for the
// lattice). Three implementations compute the same int32 cells: a plain
// one, one that keeps the band in AVX2 registers, used when the processor
// has AVX2 and the band's two arms fit in four registers each, and one with
// each arm in one AVX-512 register (arms of at most 16 lanes).
#pragma once

// Letter i (i >= 1) of a segment is seq[origin + step * i].
struct KernelSegment {
  const unsigned char* seq;
  long origin;
  int step;
  const unsigned char* letter(int i) const { return seq + (origin + long{step} * i); }
};

// Where an extension records its best M cell: the cell (i1, i2) reports
// anchor + step * i in each sequence.
struct KernelBest {
  int* best;
  int* pos1;
  int* pos2;
  int anchor1;
  int anchor2;
  int step;
};

// One call's lattice: the short and the long segment (short_first: the
// short one is the first sequence's), the band 0..D around c, the floor and
// the gap costs.
struct KernelSweep {
  KernelSegment shorter;
  KernelSegment longer;
  int ns;
  int nl;
  int c;
  int D;
  int floor;
  bool short_first;
  int gap_open;
  int gap_extend;
};

// The rows after a sweep: the last step computed (M and I, D + 1 ints each,
// inside the buffer) and whether the sweep ran to its end (false: give-up).
struct KernelRows {
  const int* M;
  const int* I;
  bool finished;
};

// The scores in flat form for the vector sweep: row a of `first` is the
// first-sequence letter a against every second-sequence letter, row b of
// `second` the second-sequence letter b against every first-sequence letter;
// the byte copies serve when every score fits in a signed byte (`small`).
struct KernelScores {
  int first[32 * 32];
  int second[32 * 32];
  signed char first8[32 * 32];
  signed char second8[32 * 32];
  bool small;
  int largest;  // the largest score
  bool ready;   // filled by kernel_score_tables
};
void kernel_score_tables(const int* const* matrix, KernelScores* scores);

// The four rows (current M, previous M, current I, previous I) lie at the
// start of buffer, which holds `capacity` ints. The plain sweep reads the
// matrix; the AVX2 sweep reads the flat tables and needs
// kernel_avx2_fits().
KernelRows kernel_sweep_plain(const KernelSweep& w, const int* const* matrix, int* buffer,
                              KernelBest* bc);
bool kernel_avx2_available();
bool kernel_avx2_fits(const KernelSweep& w, long capacity);
KernelRows kernel_sweep_avx2(const KernelSweep& w, const KernelScores& scores, int* buffer,
                             KernelBest* bc);
bool kernel_avx512_available();
bool kernel_avx512_fits(const KernelSweep& w, long capacity);
KernelRows kernel_sweep_avx512(const KernelSweep& w, const KernelScores& scores, int* buffer,
                               KernelBest* bc);
