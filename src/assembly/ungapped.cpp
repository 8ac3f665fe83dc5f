/*
 * Scores and extends matches between two sequences by summing substitution scores pair by pair.
 * The two directional extensions also hop between diagonals up to delta away, paying a gap cost
 * for each hop, while the single-hit extension stays on one diagonal and reports its two sides
 * separately.
 */
#include "assembly/ungapped.h"

#include <algorithm>
#include <cstdlib>

#include "driver/parameters.h"

int UngappedScore(const unsigned char* s1, int start1, const unsigned char* s2, int start2, int n) {
  int score = 0;
  for (int k = 0; k < n; k++) score += substitution_matrix[s2[start2 + k]][s1[start1 + k]];
  return score;
}

// Diagonal shifts are tried in the order 0, 1, -1, 2, -2, ...
static int NextShift(int sh) { return sh > 0 ? -sh : 1 - sh; }

void UngappedExtendLeft(const unsigned char* s1, int p1, int room1, const unsigned char* s2, int p2,
                        int room2, int X, int& best_io, int& bp1, int& bp2) {
  // Holding back delta letters keeps k + sh below room2 even at sh = delta.
  const int Lmax = std::min(room1, room2) - delta;
  if (Lmax <= 0) return;
  int best = best_io;  // kept in a register: the results are written on return
  int i = 0, sh = 0, bsh = 0, s = 0;
  for (;;) {
    int k = i + 1;
    for (; k < Lmax; k++) {
      const unsigned char* a = s1 + p1 - k;
      const unsigned char* b = s2 + p2 - sh - k;
      s += substitution_matrix[*a][*b];
      if (s < -X || a == b) break;  // dropped, or a letter facing itself
      if (s > best) {
        best = s;
        i = k;
        bsh = sh;
      }
    }
    sh = NextShift(sh);
    // With delta 1 the shifts run 0, 1, -1, and the next one, 2, ends the search. A run that
    // reaches Lmax ends it at once.
    if (sh > delta || k >= Lmax) break;
    // The gap is measured from the best diagonal, not the last one tried: with gap_open -16,
    // gap_extend -4 and best 50, going from bsh 1 to sh -1 starts at 50 - 16 - 8 = 26.
    s = best + Parameters.gap_open + std::abs(sh - bsh) * Parameters.gap_extend;
  }
  if (best > best_io) {
    best_io = best;
    bp1 = p1 - i;
    bp2 = p2 - bsh - i;
  }
}

void UngappedExtendRight(const unsigned char* s1, int p1, int room1, const unsigned char* s2,
                         int p2, int room2, int X, int& best_io, int& bq1, int& bq2) {
  const int Lmax = std::min(room1, room2) - delta;
  if (Lmax <= 0) return;
  int best = best_io;  // kept in a register: the results are written on return
  int j = 0, sh = 0, bsh = 0, s = 0;
  for (;;) {
    int k = j;
    for (; k < Lmax; k++) {
      const unsigned char* a = s1 + p1 + k;
      const unsigned char* b = s2 + p2 + sh + k;
      s += substitution_matrix[*a][*b];
      if (s < -X || a == b) break;  // dropped, or a letter facing itself
      if (s > best) {
        best = s;
        j = k;
        bsh = sh;
      }
    }
    sh = NextShift(sh);
    if (sh > delta || k >= Lmax) break;
    s = best + Parameters.gap_open + std::abs(sh - bsh) * Parameters.gap_extend;
  }
  // The caller's values change only on a strict gain; j is the last pair included, so bq1 and bq2
  // lie one past it.
  if (best > best_io) {
    best_io = best;
    bq1 = p1 + j + 1;
    bq2 = p2 + bsh + j + 1;
  }
}

void ExtendSingleHit(const unsigned char* s1, int L1, const unsigned char* s2, int L2, int e1,
                     int e2, int X, int& left, int& right, int& start, int& end) {
  right = 0;
  end = e2;
  if (e2 < L2 && e1 < L1) {
    int s = 0;
    for (int k = 0;; k++) {
      s += substitution_matrix[s1[e1 + k]][s2[e2 + k]];
      if (s > right) {
        right = s;
        end = e2 + k + 1;
      } else if (s < -X - right) {
        break;
      }
      // Tested before the next read: with L2 = 10 and e2 = 8, the letters at 8 and 9 are scored,
      // then the loop ends.
      if (e2 + k + 1 >= L2 || e1 + k + 1 >= L1) break;
    }
  }
  // The left part starts with the last pair of the seed window.
  left = 0;
  start = e2;
  if (e1 > 0 && e2 > 0) {
    int s = 0;
    for (int k = 1;; k++) {
      s += substitution_matrix[s1[e1 - k]][s2[e2 - k]];
      if (s > left) {
        left = s;
        start = e2 - k;
      } else if (s < -X - left) {
        break;
      }
      if (e1 - k == 0 || e2 - k == 0) break;
    }
  }
}
