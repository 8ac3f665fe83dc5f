// Hit processing and chaining, observed on the open-chain list before any
// hand-over.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "seed/scan_core.h"
#include "seed_fixture.h"

using namespace seedtest;

namespace {

using Tuple = std::array<int, 3>;  // pos, diag, size

void SetDelta(int value) {
  std::free(gv_delta_shift);
  gv_delta_shift = nullptr;
  delta = value;
  initialise_deltashift(delta);
}

struct ChainTest : ::testing::Test {
  static constexpr int kMask = 1023;
  TuplePool pool{};
  Feature f{};
  ScanState st{};
  std::vector<int> pos = std::vector<int>(kMask + 1, -1);
  TupleSlots slots{};
  // The tuple a diagonal names, or nullptr.
  tuple* Slot(int d) {
    const unsigned id = SlotTuple(slots, d);
    return id ? PoolTupleAt(&pool, id) : nullptr;
  }
  std::vector<int> used = std::vector<int>(DIAG_USED_SIZE, 0);
  int saved_rho = rho, saved_delta = delta, saved_criterion = Parameters.hit_criterion;

  void SetUp() override {
    rho = 20;
    SetDelta(2);
    SetSeeds({"####", "######"});  // min_span 4
    st.L1 = 100;
    st.shift = 100;
    st.mask = kMask;
    st.slots = kMask + 1;
    st.base = 0;
    st.pos = pos.data();
    st.tuples = &slots;
    st.used = used.data();
    st.used_cap = DIAG_USED_SIZE;
    f.tuple_pool = &pool;
    f.chains.tuple_first = f.chains.tuple_last = CreateTupleList();
    f.chains.diag_slots = kMask + 1;
    f.chains.last_tuple_ptr_with_diag = &slots;
    st.cfg = RunScanSettings();
  }
  void TearDown() override {
    rho = saved_rho;
    SetDelta(saved_delta);
    Parameters.hit_criterion = saved_criterion;
  }
  // Empty tables and list, counters at 0 (the old chains are left to the process exit).
  void Reset() {
    std::fill(pos.begin(), pos.end(), -1);
    ClearTupleSlots(&slots);
    st.nused = 0;
    f = Feature{};
    SetUp();
  }
  // The hit (e1, e2) of a window of length w, found at scan position e2 - w.
  void Hit(int e1, int e2, int w = 4) {
    f.chains.scan_pos = e2 - w;
    st.cfg = RunScanSettings();
    ProcessHit<ScanKind::Two>(st, e1, e2, w, &f);
  }
  std::vector<std::vector<Tuple>> Chains() const {
    std::vector<std::vector<Tuple>> chains;
    for (TupleList* c = f.chains.tuple_first->next; c; c = c->next) {
      chains.emplace_back();
      for (tuple* t = c->tuples; t; t = t->next) chains.back().push_back({t->pos, t->diag, t->size});
    }
    return chains;
  }
  int P(int d) const { return pos[d & kMask]; }
};

using ChainSet = std::vector<std::vector<Tuple>>;

TEST(DeltaShift, NeighbourOrderAndSingleBuild) {
  const int saved = delta;
  SetDelta(3);
  EXPECT_EQ(std::vector<int>(gv_delta_shift, gv_delta_shift + 7), (std::vector<int>{0, -1, 1, -2, 2, -3, 3}));
  int* table = gv_delta_shift;
  delta = 5;
  initialise_deltashift(delta);  // already built: nothing changes
  EXPECT_EQ(gv_delta_shift, table);
  SetDelta(saved);
}

TEST_F(ChainTest, TwoSeedsWithTheSameEndsStartAChain) {
  Hit(30, 40, 4);
  EXPECT_TRUE(Chains().empty());
  EXPECT_EQ(P(110), 40);
  Hit(30, 40, 6);
  EXPECT_EQ(Chains(), (ChainSet{{{40, 110, 4}}}));  // T0 of size min_span, extended by 0
  EXPECT_EQ(f.counters.nb_chains_built, 1);
  EXPECT_EQ(f.counters.nb_single_hit, 2);
  EXPECT_EQ(Slot(110)->pos, 40);
}

TEST_F(ChainTest, HitBehindItsTupleIsIgnoredButCounted) {
  Hit(30, 40, 4);
  Hit(30, 40, 6);
  Hit(28, 38, 4);  // same diagonal, ends before the tuple's end
  EXPECT_EQ(Chains(), (ChainSet{{{40, 110, 4}}}));
  EXPECT_EQ(P(110), 40);
  EXPECT_EQ(st.nused, 2);
  EXPECT_EQ(f.counters.nb_single_hit, 3);
}

TEST_F(ChainTest, LoneHitWaitsForAPartner) {
  Hit(10, 50);
  EXPECT_TRUE(Chains().empty());
  EXPECT_EQ(P(140), 50);
  EXPECT_EQ(Slot(140), nullptr);
  EXPECT_EQ(f.counters.nb_chains_built, 0);
  EXPECT_EQ(f.counters.nb_single_hit, 1);
}

TEST_F(ChainTest, SecondHitOnTheSameDiagonal) {
  Hit(10, 50);
  Hit(15, 55);  // 5 = span + 1 after the first: extends T0
  EXPECT_EQ(Chains(), (ChainSet{{{55, 140, 9}}}));
  Hit(30, 70);  // beyond span + 1 but within rho: a second tuple
  EXPECT_EQ(Chains(), (ChainSet{{{55, 140, 9}, {70, 140, 4}}}));
  EXPECT_EQ(Slot(140)->pos, 70);
  EXPECT_EQ(f.counters.nb_chains_built, 1);
}

TEST_F(ChainTest, SecondHitOnANeighbouringDiagonal) {
  Hit(10, 50);
  Hit(10, 51);
  EXPECT_EQ(Chains(), (ChainSet{{{50, 140, 4}, {51, 141, 4}}}));
  EXPECT_EQ(Slot(141)->diag, 141);
}

TEST_F(ChainTest, PartnerWithinRhoInBothSequences) {
  struct Case { int e1, e2; bool chained; } cases[] = {
      {30, 70, true},   // same diagonal, exactly rho behind in S2
      {31, 71, false},  // one more
      {30, 69, true},   // diagonal 139: partner 140 is rho behind in S1
      {31, 70, false},  // diagonal 139: 21 behind in S1
  };
  for (const Case& c : cases) {
    Reset();
    Hit(10, 50);  // diagonal 140
    Hit(c.e1, c.e2);
    EXPECT_EQ(!Chains().empty(), c.chained) << c.e1 << "," << c.e2;
  }
}

TEST_F(ChainTest, NeighboursTriedInShiftOrder) {
  Hit(10, 50);  // diagonal 140
  Hit(6, 50);   // diagonal 144, too far from 140 to pair with it
  Hit(8, 50);   // diagonal 142: -1, +1 are empty, -2 (140) comes before +2 (144)
  ASSERT_EQ(Chains().size(), 1u);
  EXPECT_EQ(Chains()[0][0], (Tuple{50, 140, 4}));
}

TEST_F(ChainTest, NeighboursClampedToTheReachableDiagonals) {
  // e1 = span: diagonal 146 = scan_pos + L1 is the highest reachable one.
  pos[147] = 49;  // would pass every test if +1 were not clamped
  Hit(4, 50);
  EXPECT_TRUE(Chains().empty());
  pos[145] = 49;  // inside the interval
  Hit(4, 50);
  EXPECT_EQ(Chains().size(), 1u);
  // e1 = L1: diagonal 50 = e2 is the lowest.
  pos[49] = 49;
  Hit(100, 50);
  EXPECT_EQ(Chains().size(), 1u);
}

// Direct repeats: no shift, so the reachable neighbours of a hit found at
// scan position sp are the diagonals 0 .. sp.
TEST_F(ChainTest, SelfForwardNeighboursReachZeroToTheScanPosition) {
  st.shift = 0;
  f.chains.scan_pos = 46;
  pos[47] = 49;  // +1 of diagonal 46 = sp: clamped back to 46
  ProcessHit<ScanKind::SelfForward>(st, 4, 50, 4, &f);
  EXPECT_TRUE(Chains().empty());
  Reset();
  st.shift = 0;
  f.chains.scan_pos = 6;
  pos[0] = 9;  // diagonal 0 is reachable: -1 of diagonal 1
  ProcessHit<ScanKind::SelfForward>(st, 9, 10, 4, &f);
  EXPECT_EQ(Chains(), (ChainSet{{{9, 0, 4}, {10, 1, 4}}}));
}

// -c 1 in the single-sequence scans: a lone hit counts as already seen when
// its diagonal's last hit is within rho of the window start (not its end).
TEST_F(ChainTest, SelfScansTreatHitsSeenFromTheWindowStart) {
  EnsureMatrix();
  const std::vector<unsigned char> codes = Encode(RandomText(100, 5));
  Parameters.hit_criterion = 1;
  for (bool self : {false, true}) {
    Reset();
    st.s1 = st.s2 = codes.data();
    st.L1 = st.L2 = 100;
    f.min_score = 1 << 30;
    f.chains.scan_pos = 46;
    pos[140 & kMask] = 27;  // 30 = e2 - rho > 27 >= 26 = scan_pos - rho
    if (self)
      ProcessHit<ScanKind::SelfReverse>(st, 10, 50, 4, &f);
    else
      ProcessHit<ScanKind::Two>(st, 10, 50, 4, &f);
    EXPECT_EQ(f.counters.nb_single_hit_tests, self ? 0 : 1) << self;
    EXPECT_EQ(P(140), 50);
    EXPECT_EQ(f.counters.nb_single_hit, 1);
  }
}

TEST_F(ChainTest, DeltaZeroTriesOnlyTheDiagonalItself) {
  SetDelta(0);
  Hit(10, 50);
  Hit(10, 51);
  EXPECT_TRUE(Chains().empty());
  Hit(11, 51);
  EXPECT_EQ(Chains().size(), 1u);
}

TEST_F(ChainTest, SingleHitCriterionExtendsLoneHits) {
  EnsureMatrix();
  const std::string text = RandomText(100, 5);
  const std::vector<unsigned char> codes = Encode(text);
  st.s1 = st.s2 = codes.data();
  st.L1 = st.L2 = 100;
  Parameters.hit_criterion = 1;
  f.min_score = 10 * Parameters.cost_match;
  Hit(30, 30);  // diagonal 100: identical sequences, extends over all of them
  EXPECT_EQ(Chains(), (ChainSet{{{100, 100, 100}}}));
  EXPECT_EQ(P(100), 100);
  EXPECT_EQ(f.counters.nb_single_hit_tests, 1);
  EXPECT_EQ(f.counters.nb_single_hit_ext, 1);
  EXPECT_EQ(f.counters.nb_chains_built, 1);

  f.min_score = 100 * Parameters.cost_match;  // not above the threshold
  Hit(20, 60);  // diagonal 140
  EXPECT_EQ(Chains().size(), 1u);
  EXPECT_EQ(P(140), 60);
  EXPECT_EQ(Slot(140), nullptr);
  EXPECT_EQ(f.counters.nb_single_hit_tests, 2);
  EXPECT_EQ(f.counters.nb_single_hit_ext, 1);
  EXPECT_EQ(f.counters.nb_single_hit, 2);
}

TEST_F(ChainTest, DiagonalTableReset) {
  Hit(10, 50);
  Hit(20, 50);
  pos[7] = 3;  // a slot no hit recorded
  ResetDiagonals(st);
  EXPECT_EQ(P(140), -1);
  EXPECT_EQ(P(130), -1);
  EXPECT_EQ(P(7), 3);  // only the recorded slots are cleared
  EXPECT_EQ(st.nused, 0);

  st.nused = DIAG_USED_SIZE - 1;
  Hit(10, 50);  // the last entry of the list
  EXPECT_EQ(st.nused, DIAG_USED_SIZE);
  EXPECT_EQ(used[DIAG_USED_SIZE - 1], 140);
  Hit(30, 50);  // not recorded any more
  EXPECT_EQ(st.nused, DIAG_USED_SIZE);
  ResetDiagonals(st);  // full reset
  for (int i = 0; i <= kMask; i++) ASSERT_EQ(pos[i], -1) << i;
  EXPECT_EQ(st.nused, 0);
}

TEST(KeepHit, SingleSequenceRestrictions) {
  ScanState st{};
  st.L1 = 100;
  EXPECT_TRUE(KeepHit<ScanKind::SelfReverse>(st, 39, 60));
  EXPECT_FALSE(KeepHit<ScanKind::SelfReverse>(st, 40, 60));  // e1 + e2 = L
  st.cfg.tandem_distance = 16;
  EXPECT_TRUE(KeepHit<ScanKind::SelfForward>(st, 33, 50));   // 17 apart
  EXPECT_FALSE(KeepHit<ScanKind::SelfForward>(st, 34, 50));  // exactly tandem_distance
  st.cfg.tandem_distance = 0;
  EXPECT_TRUE(KeepHit<ScanKind::SelfForward>(st, 49, 50));
  EXPECT_FALSE(KeepHit<ScanKind::SelfForward>(st, 50, 50));  // never the main diagonal
}

// The window test agrees with a plain loop for every window length, the
// overlapping loads of short windows included, and for entries at, just
// below and far from the limit.
TEST(NoneFrom, AgreesWithAPlainLoop) {
  std::mt19937 rng(7);
  for (int n = 1; n <= 40; n++) {
    for (int trial = 0; trial < 200; trial++) {
      const int t = (int)(rng() % 300);
      std::vector<int> w(n);
      for (int& x : w) x = (int)(rng() % 8) == 0 ? -1 : t - 3 + (int)(rng() % 4);  // below t
      if (trial % 2) w[rng() % n] = t + (int)(rng() % 2) * 1000;                    // at or past
      bool none = true;
      for (int x : w) none = none && x < t;
      ASSERT_EQ(NoneFrom(w.data(), n, t), none) << "n " << n << " trial " << trial;
    }
  }
}

}  // namespace
