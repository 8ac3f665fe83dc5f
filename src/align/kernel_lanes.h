// What the vector sweeps of the gapped kernel share, in plain code: the
// letter copies their lanes read, the arms' lanes before the first step,
// the rows they leave in the buffer, the lane that pairs a letter with
// itself and the best cell of a step. An arm is read outwards from the
// corner: lane i of V is band index c - i, lane i of U is band index c + i
// (see kernel_avx2.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "align/kernel.h"
#include "align/kernel_sweep.h"

namespace kernel_lanes {

constexpr int LETTER_PAD = 64;  // bytes read past a segment copy's end

// Whether the band's arms fit in the lanes (the short-ahead arm in 16, the
// long-ahead arm in `long_lanes`) and the letter copies after the four rows
// in `capacity` ints.
inline bool arms_fit(const KernelSweep& w, long capacity, int long_lanes) {
  if (w.c < 1 || w.c > 15 || w.D < 2 * w.c || w.D - w.c >= long_lanes) return false;
  const long bytes = 2L * LETTER_PAD + w.ns + w.nl + 2;
  return 4L * (w.D + 1) + bytes / 4 + 1 <= capacity;
}

// Copies the n letters of a segment in reading order to out[1 .. n], with
// zeros after them for the lanes past the rectangle.
inline void copy_letters(const KernelSegment& s, int n, unsigned char* out) {
  out[0] = 0;
  if (n > 0) {
    const unsigned char* first = s.letter(1);
    if (s.step > 0) {
      std::memcpy(out + 1, first, static_cast<size_t>(n));
    } else {
      for (int i = 0; i < n; ++i) out[1 + i] = first[-i];
    }
  }
  std::memset(out + 1 + n, 0, LETTER_PAD);
}

// The two letter copies, after the four rows of the buffer.
struct LetterCopies {
  unsigned char* shorter;
  unsigned char* longer;
};
inline LetterCopies copy_segments(const KernelSweep& w, int* buffer) {
  unsigned char* shorter = reinterpret_cast<unsigned char*>(buffer + 4 * (w.D + 1));
  unsigned char* longer = shorter + w.ns + 1 + LETTER_PAD;
  copy_letters(w.shorter, w.ns, shorter);
  copy_letters(w.longer, w.nl, longer);
  return {shorter, longer};
}

// Lane i of row q (0 current M, 1 previous M, 2 current I, 3 previous I)
// before the first step, for an arm whose lanes 0 .. last lie in the band.
inline int initial_lane(int q, int i, int last, int open, int ext) {
  if (i > last) return KERNEL_MINUS_INFINITY;
  if (q == 0 || q == 2) return 0;
  if (q == 1) return i == 0 ? 0 : KERNEL_MINUS_INFINITY;
  return i == 0 ? KERNEL_MINUS_INFINITY : open + ext * (i - 1);
}

// Self comparison: the cells pairing a letter with itself lie on one band
// index, at a fixed lane of one arm (of both for the corner); -1 for none.
struct SelfLanes {
  int V;
  int U;
};
inline SelfLanes self_lanes(const KernelSweep& w) {
  const int D = w.D, c = w.c;
  const intptr_t gap = reinterpret_cast<intptr_t>(w.longer.seq + w.longer.origin) -
                       reinterpret_cast<intptr_t>(w.shorter.seq + w.shorter.origin);
  const long t = gap >= -D && gap <= D ? static_cast<long>(gap) * w.shorter.step : 2L * (D + 1);
  return {t >= 0 && t <= c ? static_cast<int>(t) : -1,
          t <= 0 && -t <= D - c ? static_cast<int>(-t) : -1};
}

// Writes the arms' lanes back to the four rows of the buffer in band order;
// after an even number of exchanges the current rows are the first of each
// pair. Returns the rows of the last step.
inline KernelRows write_rows(int* buffer, int D, int c, int exchanges, const int* const V[4],
                             const int* const U[4], bool finished) {
  const int W = D + 1;
  const int place[4] = {exchanges % 2, 1 - exchanges % 2, 2 + exchanges % 2, 3 - exchanges % 2};
  for (int q = 0; q < 4; ++q) {
    int* row = buffer + place[q] * W;
    for (int k = 0; k < c; ++k) row[k] = V[q][c - k];
    for (int k = c; k <= D; ++k) row[k] = U[q][k - c];
  }
  const int prev = exchanges % 2 ? 0 : 1;  // physical row of the previous M
  return KernelRows{buffer + prev * W, buffer + (2 + prev) * W, finished};
}

// Step j's M cells, V lanes rectV .. 1 and then U lanes 0 .. rectU (band
// order): the first strictly above the best becomes it.
template <bool ShortFirst>
inline void track_best(const int* mv, int rectV, const int* mu, int rectU, int j, KernelBest* bc) {
  auto consider = [&](int value, int iS, int iL) {
    if (value > *bc->best) {
      *bc->best = value;
      *bc->pos1 = bc->anchor1 + bc->step * (ShortFirst ? iS : iL);
      *bc->pos2 = bc->anchor2 + bc->step * (ShortFirst ? iL : iS);
    }
  };
  for (int i = rectV; i >= 1; --i) consider(mv[i], j + 1 + i, j + 1);
  for (int i = 0; i <= rectU; ++i) consider(mu[i], j + 1, j + 1 + i);
}

// Calls sweep(short_first, track, first, second) with the orientation and
// the tracking as std::bool_constant and the two score tables: the byte
// copies when every score fits in a byte, the int ones otherwise.
template <class Sweep>
inline KernelRows sweep_by_tables(const KernelSweep& w, const KernelScores& sc, bool track,
                                  Sweep&& sweep) {
  auto on_tables = [&](auto short_first, auto tracked) {
    return sc.small ? sweep(short_first, tracked, sc.first8, sc.second8)
                    : sweep(short_first, tracked, sc.first, sc.second);
  };
  using Yes = std::true_type;
  using No = std::false_type;
  if (w.short_first) return track ? on_tables(Yes{}, Yes{}) : on_tables(Yes{}, No{});
  return track ? on_tables(No{}, Yes{}) : on_tables(No{}, No{});
}

}  // namespace kernel_lanes
