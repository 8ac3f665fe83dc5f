#include "align/ungapped.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "align/kernel_sweep.h"
#include "align/ungapped_vector.h"
#include "core/config.h"

// Room for the letters of the lanes' window: a chain span of up to 480.
constexpr int LANE_LETTERS = 512;

int UngappedScore(const unsigned char* s1, int start1, const unsigned char* s2, int start2, int n,
                  const KernelScores* scores) {
  int score = 0;
  if (scores && scores->ready) {
    const int* flat = scores->first;
    for (int k = 0; k < n; k++) score += flat[32 * s2[start2 + k] + s1[start1 + k]];
  } else {
    for (int k = 0; k < n; k++) score += substitution_matrix[s2[start2 + k]][s1[start1 + k]];
  }
  return score;
}

// Diagonal shifts are tried in the order 0, 1, -1, 2, -2, ...
static int NextShift(int sh) { return sh > 0 ? -sh : 1 - sh; }

// The best pair an end extension reached: its score, index k and shift sh.
struct Reach {
  int best, k, sh;
};

// One run: pairs a0[Step * k] / b0[Step * k] from pair k, with s the score
// before it, until the score falls below -X (or a letter faces itself) or
// pair `end`; a pair beating r.best becomes r's pair on shift sh. Returns
// the pair at which the run stopped.
template <int Step, typename Score>
static int Run(const unsigned char* a0, const unsigned char* b0, int k, int end, int s, int X,
               int sh, Score score, Reach& r) {
  for (; k < end; k++) {
    s += score(a0[Step * k], b0[Step * k]);
    if (s < -X || a0 == b0) break;  // dropped, or a letter facing itself
    if (s > r.best) r = Reach{s, k, sh};
  }
  return k;
}

// Extension of one end in direction Step (-1 leftwards, +1 rightwards): pair
// k on diagonal shift sh is s1[p1 + Step * k] / s2[p2 + Step * (sh + k)].
// Leftwards a run starts one pair beyond the best one (k >= 1 at first);
// rightwards it starts at the best pair's index (k >= 0 at first), scoring
// that first-sequence letter again against the shifted second letter.
// `behind2` letters of s2's record lie behind p2 (against Step): a shift
// whose first pair would lie further back, outside the record, is not run.
// A run ends where its score falls below -X; the first run to reach Lmax
// ends the extension.
struct EndExtension {
  const unsigned char* s1;
  int p1;
  const unsigned char* s2;
  int p2;
  int Lmax;
  int behind2;
  int X;
};

// The lanes' shifts (1, -1, 2, -2, ...) and the window bytes they read, for
// each delta from 1 to 7 (0 past the 2 delta lanes).
struct LaneTables {
  alignas(64) int shift[8][16];
  alignas(16) unsigned char order[2][8][16];  // [Step > 0][delta]
};
constexpr LaneTables MakeLaneTables() {
  LaneTables t{};
  for (int d = 1; d < 8; d++)
    for (int i = 0; i < 2 * d; i++) {
      t.shift[d][i] = i % 2 == 0 ? i / 2 + 1 : -(i / 2 + 1);
      t.order[0][d][i] = static_cast<unsigned char>(d - t.shift[d][i]);
      t.order[1][d][i] = static_cast<unsigned char>(d + t.shift[d][i]);
    }
  return t;
}
constexpr LaneTables LANE_TABLES = MakeLaneTables();

// The shifts after 0, their runs side by side in vector lanes: lane i
// holds the i-th shift in the order of the runs (1, -1, 2, -2, ...). All
// lanes of a round start from the same best pair r, so a round's lanes are
// each shift's exact run until a shift improves r; the shifts after it are
// run again from the new r. Needs every shift's first pair inside the record
// and the room the callers give: the shifts' second-sequence letters are read.
template <int Step>
static Reach ShiftsInLanes(const EndExtension& e, Reach r, const signed char* flat8,
                           int largest) {
  constexpr int restart = Step < 0 ? 1 : 0;
  const int n = 2 * delta;  // the shifts after 0
  // Byte j of the window at pair k is the second-sequence letter p2 + Step *
  // k + (j - delta); lane i reads byte delta + Step * (its shift). The
  // AVX-512 lanes read the window in place under a mask; for the AVX2 ones
  // it is copied, with zeros after it.
  const bool masked = ungapped_avx512_available();
  const unsigned char* window = e.s2 + e.p2 - delta;
  unsigned char letters[LANE_LETTERS];
  if (!masked) {
    const int count = e.Lmax + 2 * delta - restart;
    const int lo = Step > 0 ? e.p2 - delta : e.p2 - (e.Lmax - 1) - delta;
    std::memcpy(letters, e.s2 + lo, count);
    std::memset(letters + count, 0, 32);
    window = letters + (e.p2 - delta - lo);
  }
  const unsigned char* order = LANE_TABLES.order[Step > 0][delta];
  const int* shift = LANE_TABLES.shift[delta];
  // A lane whose letters face themselves (a self comparison) stops at once.
  unsigned self = 0;
  const intptr_t facing = reinterpret_cast<intptr_t>(e.s1 + e.p1) -
                          reinterpret_cast<intptr_t>(e.s2 + e.p2);
  if (facing != 0 && facing >= -delta && facing <= delta) {
    const int sh = static_cast<int>(facing) * Step;  // the shift that faces itself
    self = 1u << (sh > 0 ? 2 * sh - 2 : -2 * sh - 1);
  }
  const unsigned all = (1u << n) - 1;
  alignas(64) int best[16], best_k[16];
  LaneRound round{e.s1 + e.p1, Step, window, order, shift, 0, e.Lmax, e.X, flat8, 0, 0, 0,
                  Parameters.gap_extend, 0, largest};
  int q = 0;  // the next shift to settle, in the order of the runs
  while (q < n) {
    round.k = r.k + restart;
    if (round.k >= e.Lmax) break;  // that run would not start: the extension ends
    round.live = all & ~((1u << q) - 1) & ~self;
    round.base = r.best + Parameters.gap_open;
    round.from_shift = r.sh;
    round.from = r.best;
    const LaneOutcome out = masked ? ungapped_lanes_avx512(round, best, best_k)
                                   : ungapped_lanes_avx2(round, best, best_k);
    // The first shift from q on that improved r or reached the room.
    const unsigned settles = (out.improved | out.reached) & ~((1u << q) - 1);
    if (settles == 0) break;
    const int i = __builtin_ctz(settles);
    if (out.improved >> i & 1) r = Reach{best[i], best_k[i], shift[i]};
    if (out.reached >> i & 1) return r;
    q = i + 1;
  }
  return r;
}

template <int Step>
static Reach UngappedExtend(const EndExtension& e, int best, const KernelScores* scores) {
  constexpr int restart = Step < 0 ? 1 : 0;
  Reach r{best, 0, 0};  // best kept in a register: the callers write the results
  if (e.Lmax <= 0) return r;
  const bool flat = scores && scores->ready;
  const bool lanes = flat && scores->small && ungapped_avx2_available() && delta >= 1 &&
                     delta <= 7 && e.behind2 >= delta - restart &&
                     e.Lmax + 2 * delta + 32 <= LANE_LETTERS;
  int sh = 0, s = 0;
  for (;;) {
    int k = r.k + restart;
    if (sh + k >= -e.behind2) {  // its first pair in the record, so every pair
      const unsigned char* a0 = e.s1 + e.p1;
      const unsigned char* b0 = e.s2 + e.p2 + Step * sh;
      if (flat) {
        const int* m = scores->first;
        k = Run<Step>(a0, b0, k, e.Lmax, s, e.X, sh,
                      [m](unsigned char x, unsigned char y) { return m[32 * x + y]; }, r);
      } else {
        k = Run<Step>(a0, b0, k, e.Lmax, s, e.X, sh,
                      [](unsigned char x, unsigned char y) { return substitution_matrix[x][y]; },
                      r);
      }
    }
    sh = NextShift(sh);
    if (sh > delta || k >= e.Lmax) break;
    if (sh == 1 && lanes) return ShiftsInLanes<Step>(e, r, scores->first8, scores->largest);
    s = r.best + Parameters.gap_open + std::abs(sh - r.sh) * Parameters.gap_extend;
  }
  return r;
}

void UngappedExtendLeft(const unsigned char* s1, int p1, int room1, const unsigned char* s2, int p2,
                        int room2, int L2, int X, int& best, int& bp1, int& bp2,
                        const KernelScores* scores) {
  const EndExtension e{s1, p1, s2, p2, std::min(room1, room2) - delta, L2 - 1 - p2, X};
  const Reach r = UngappedExtend<-1>(e, best, scores);
  if (r.best > best) {
    best = r.best;
    bp1 = p1 - r.k;
    bp2 = p2 - r.sh - r.k;
  }
}

void UngappedExtendRight(const unsigned char* s1, int p1, int room1, const unsigned char* s2,
                         int p2, int room2, int X, int& best, int& bq1, int& bq2,
                         const KernelScores* scores) {
  const EndExtension e{s1, p1, s2, p2, std::min(room1, room2) - delta, p2, X};
  const Reach r = UngappedExtend<1>(e, best, scores);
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
