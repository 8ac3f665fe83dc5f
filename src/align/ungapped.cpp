#include "align/ungapped.h"

#include <algorithm>
#include <cstdlib>

#include "core/config.h"

int UngappedScore(const unsigned char* s1, int start1, const unsigned char* s2, int start2, int n) {
  int score = 0;
  for (int k = 0; k < n; k++) score += substitution_matrix[s2[start2 + k]][s1[start1 + k]];
  return score;
}

// Diagonal shifts are tried in the order 0, 1, -1, 2, -2, ...
static int NextShift(int sh) { return sh > 0 ? -sh : 1 - sh; }

// The best pair an end extension reached: its score, index k and shift sh.
struct Reach {
  int best, k, sh;
};

// Extension of one end in direction Step (-1 leftwards, +1 rightwards): pair
// k on diagonal shift sh is s1[p1 + Step * k] / s2[p2 + Step * (sh + k)].
// Leftwards a run starts one pair beyond the best one (k >= 1 at first);
// rightwards it starts at the best pair's index (k >= 0 at first), scoring
// that first-sequence letter again against the shifted second letter.
// `behind2` letters of s2's record lie behind p2 (against Step): a shift
// whose first pair would lie further back, outside the record, is not run.
template <int Step>
static Reach UngappedExtend(const unsigned char* s1, int p1, int room1, const unsigned char* s2,
                            int p2, int room2, int behind2, int X, int best) {
  constexpr int restart = Step < 0 ? 1 : 0;
  const int Lmax = std::min(room1, room2) - delta;
  Reach r{best, 0, 0};  // best kept in a register: the callers write the results
  if (Lmax <= 0) return r;
  int sh = 0, s = 0;
  for (;;) {
    int k = r.k + restart;
    const bool inside = sh + k >= -behind2;  // its first pair in the record, so every pair
    for (; inside && k < Lmax; k++) {
      const unsigned char* a = s1 + p1 + Step * k;
      const unsigned char* b = s2 + p2 + Step * (sh + k);
      s += substitution_matrix[*a][*b];
      if (s < -X || a == b) break;  // dropped, or a letter facing itself
      if (s > r.best) r = Reach{s, k, sh};
    }
    sh = NextShift(sh);
    if (sh > delta || k >= Lmax) break;
    s = r.best + Parameters.gap_open + std::abs(sh - r.sh) * Parameters.gap_extend;
  }
  return r;
}

void UngappedExtendLeft(const unsigned char* s1, int p1, int room1, const unsigned char* s2, int p2,
                        int room2, int L2, int X, int& best, int& bp1, int& bp2) {
  const Reach r = UngappedExtend<-1>(s1, p1, room1, s2, p2, room2, L2 - 1 - p2, X, best);
  if (r.best > best) {
    best = r.best;
    bp1 = p1 - r.k;
    bp2 = p2 - r.sh - r.k;
  }
}

void UngappedExtendRight(const unsigned char* s1, int p1, int room1, const unsigned char* s2,
                         int p2, int room2, int X, int& best, int& bq1, int& bq2) {
  const Reach r = UngappedExtend<1>(s1, p1, room1, s2, p2, room2, p2, X, best);
  if (r.best > best) {
    best = r.best;
    bq1 = p1 + r.k + 1;
    bq2 = p2 + r.sh + r.k + 1;
  }
}

void ExtendSingleHit(const unsigned char* s1, int L1, const unsigned char* s2, int L2, int e1,
                     int e2, int X, const int* const* matrix, int& left, int& right, int& start,
                     int& end) {
  right = 0;
  end = e2;
  if (e2 < L2 && e1 < L1) {
    int s = 0;
    for (int k = 0;; k++) {
      s += matrix[s1[e1 + k]][s2[e2 + k]];
      if (s > right) {
        right = s;
        end = e2 + k + 1;
      } else if (s < -X - right) {
        break;
      }
      if (e2 + k + 1 >= L2 || e1 + k + 1 >= L1) break;
    }
  }
  // The left part starts with the last pair of the seed window.
  left = 0;
  start = e2;
  if (e1 > 0 && e2 > 0) {
    int s = 0;
    for (int k = 1;; k++) {
      s += matrix[s1[e1 - k]][s2[e2 - k]];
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
