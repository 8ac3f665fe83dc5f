#include "assembly/assemble.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "align/ungapped.h"
#include "core/feature.h"
#include "driver/feature.h"
#include "core/config.h"
#include "core/tuple.h"
#include "sequence/entropy.h"
#include "support/common_fixture.h"

namespace {

constexpr int A = 0, C = 1, G = 2, T = 3;

// Two letter arrays of equal length that never match (purines against
// pyrimidines, so every pairing is a transversion) except where `same`
// copies one random stretch into both.
struct Sequences {
  std::vector<unsigned char> s1, s2;
  std::mt19937 rng{7};
  explicit Sequences(int length) : s1(length + 1, 0), s2(length + 1, 0) {
    for (int i = 0; i < length; ++i) {
      s1[i] = rng() % 2 ? A : G;
      s2[i] = rng() % 2 ? C : T;
    }
  }
  void same(int from, int to) {
    for (int i = from; i < to; ++i) s1[i] = s2[i] = static_cast<unsigned char>(rng() % 4);
  }
  int length() const { return static_cast<int>(s1.size()) - 1; }
};

class AssembleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::default_scoring();
    Parameters.xdrop = 25;
    Parameters.min_entropy = 2.8;
    Parameters.output_limit = 1000000;
    max_abs_score = 5;
    rho = 20;
    chain_span = rho + delta + 1;
    InitFeature(&feature);
    feature->diag_shift = 1000;
    cell = CreateTupleList();
  }
  void TearDown() override {
    release_alignments();
    FreeTuples(cell->tuples);
    std::free(cell);
    std::free(feature->buffer01);
    std::free(feature->counters.MAcount);
    std::free(feature->trinuc.pairs);
    std::free(feature);
  }

  void release_alignments() {
    for (MA* m = feature->ma_first; m;) {
      MA* next = m->next;
      FreeTuples(m->tuples);
      std::free(m);
      m = next;
    }
    feature->ma_first = feature->ma_last = nullptr;
  }

  // Appends the tuple pairing s1[start1 ..] with s2[start2 ..], size letters.
  tuple* add(int start1, int start2, int size) {
    tuple* t = CreateTuple(start2 + size, start2 - start1 + feature->diag_shift, size);
    tuple** end = &cell->tuples;
    while (*end) end = &(*end)->next;
    *end = t;
    return t;
  }

  void assemble(const Sequences& q) {
    AssembleTupleList(cell, q.s1.data(), q.length(), q.s2.data(), q.length(), feature);
  }

  std::vector<MA*> alignments() const {
    std::vector<MA*> out;
    for (MA* m = feature->ma_first; m; m = m->next) out.push_back(m);
    return out;
  }

  // (first-sequence start, second-sequence start, size) of every tuple.
  static std::vector<std::vector<int>> tuples_of(const MA* m) {
    std::vector<std::vector<int>> out;
    for (const tuple* t = m->tuples; t; t = t->next)
      out.push_back({t->pos - t->size - t->diag, t->pos - t->size, t->size});
    return out;
  }

  Feature* feature = nullptr;
  TupleList* cell = nullptr;
};

TEST_F(AssembleTest, OneTupleChainIsExtendedAtBothEnds) {
  Sequences q(200);
  q.same(0, 200);
  add(80, 80, 30);
  assemble(q);
  auto mas = alignments();
  ASSERT_EQ(mas.size(), 1u);
  // 24 letters of room on each side, all matching.
  EXPECT_EQ(mas[0]->left1, 56);
  EXPECT_EQ(mas[0]->left2, 56);
  EXPECT_EQ(mas[0]->right1, 134);
  EXPECT_EQ(mas[0]->right2, 134);
  EXPECT_EQ(mas[0]->score, 150 + 120 + 120);
  EXPECT_EQ(tuples_of(mas[0]), (std::vector<std::vector<int>>{{80, 80, 30}}));
  EXPECT_EQ(cell->tuples, nullptr);
  EXPECT_EQ(feature->counters.MAcount[9], 1);  // 390 counted in 256 .. 511
}

TEST_F(AssembleTest, WeakOneTupleChainIsFreed) {
  Sequences q(200);
  q.same(0, 200);
  add(80, 80, 30);
  feature->min_score = 390;
  assemble(q);
  EXPECT_TRUE(alignments().empty());
  EXPECT_EQ(cell->tuples, nullptr);
  EXPECT_EQ(feature->counters.MAcount[9], 1);
}

// With less room than chain_span the gapped extension runs at once: it
// reaches the first letters, which the ungapped estimate (room - delta)
// would not.
TEST_F(AssembleTest, TupleNearTheStartIsExtendedWithGapsDirectly) {
  Sequences q(100);
  q.same(0, 100);
  add(5, 5, 30);
  assemble(q);
  auto mas = alignments();
  ASSERT_EQ(mas.size(), 1u);
  EXPECT_EQ(mas[0]->left1, 0);
  EXPECT_EQ(mas[0]->left2, 0);
  EXPECT_EQ(mas[0]->right1, 59);
  EXPECT_EQ(mas[0]->right2, 59);
  EXPECT_EQ(mas[0]->score, 150 + 25 + 120);
}

TEST_F(AssembleTest, OverlapIsTrimmedApart) {
  struct Case {
    int pos_x, diag_x, size_x, pos_y, diag_y, size_y;
    int want_pos_x, want_size_x, want_pos_y, want_size_y;
  };
  const Case cases[] = {
      {30, 0, 20, 45, 0, 20, 25, 15, 45, 15},  // S2 10..29 and 25..44: ov 5
      {50, 0, 20, 70, 2, 25, 43, 13, 70, 18},  // ov from the first sequence: 7
      {50, 0, 5, 60, 0, 20, 45, 0, 60, 10},    // x shrinks to empty at its start
      {50, 0, 20, 48, 0, 5, 43, 13, 48, 0},    // y shrinks to empty
      {30, 0, 20, 50, 0, 20, 30, 20, 50, 20},  // disjoint: unchanged
  };
  for (const Case& t : cases) {
    tuple x{nullptr, t.pos_x, t.diag_x + 7, t.size_x}, y{nullptr, t.pos_y, t.diag_y + 7, t.size_y};
    ResolveOverlaps(&x, &y, 7);
    EXPECT_EQ(x.pos, t.want_pos_x);
    EXPECT_EQ(x.size, t.want_size_x);
    EXPECT_EQ(y.pos, t.want_pos_y);
    EXPECT_EQ(y.size, t.want_size_y);
  }
}

TEST_F(AssembleTest, OutOfOrderTuplesAreReportedAndDumped) {
  // y ends in the first sequence (95) before x starts there (100).
  tuple x{nullptr, 120, 0, 20}, y{nullptr, 190, 95, 80};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ResolveOverlaps(&x, &y, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "* Warning : \"negative tuple size in RESOLVE_OVERLAPS\" \n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\t tuple : [(      100,      120),(      100,      120)] \t diag :         0 \t size :"
            "        20 \n"
            "\t tuple : [(       15,       95),(      110,      190)] \t diag :        95 \t size :"
            "        80 \n");
  EXPECT_EQ(x.pos, 120);
  EXPECT_EQ(x.size, 20);
  EXPECT_EQ(y.pos, 190);
  EXPECT_EQ(y.size, 80);
  // Out of order in the second sequence only.
  tuple u{nullptr, 100, 0, 10}, v{nullptr, 80, -30, 10};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ResolveOverlaps(&u, &v, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "* Warning : \"negative tuple size in RESOLVE_OVERLAPS\" \n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\t tuple : [(       90,      100),(       90,      100)] \t diag :         0 \t size :"
            "        10 \n"
            "\t tuple : [(      100,      110),(       70,       80)] \t diag :       -30 \t size :"
            "        10 \n");
}

// Overlapping tuples merge: the join charges the overlap and the stored
// score is the group score of the test, taken before the trim.
TEST_F(AssembleTest, OverlappingTuplesMergeAndAreTrimmed) {
  Sequences q(200);
  q.same(10, 45);
  add(10, 10, 20);
  add(25, 25, 20);
  assemble(q);
  auto mas = alignments();
  ASSERT_EQ(mas.size(), 1u);
  EXPECT_EQ(tuples_of(mas[0]), (std::vector<std::vector<int>>{{10, 10, 15}, {30, 30, 15}}));
  EXPECT_EQ(mas[0]->score, 100 + (-5 * 5 - 16) + 100);
  EXPECT_EQ(mas[0]->left1, 10);
  EXPECT_EQ(mas[0]->right2, 45);
}

TEST_F(AssembleTest, TuplesJoinThroughAGappedStretch) {
  Sequences q(200);
  q.same(40, 90);
  add(40, 40, 20);
  add(70, 70, 20);
  assemble(q);
  auto mas = alignments();
  ASSERT_EQ(mas.size(), 1u);
  EXPECT_EQ(tuples_of(mas[0]), (std::vector<std::vector<int>>{{40, 40, 20}, {70, 70, 20}}));
  EXPECT_EQ(mas[0]->score, 100 + 50 + 100);
  EXPECT_EQ(mas[0]->left1, 40);
  EXPECT_EQ(mas[0]->right1, 90);
}

// A weaker tuple that does not join is finished on its own before the group
// goes on; a stronger one starts a new group after the current one ends.
TEST_F(AssembleTest, UnjoinedTuplesMakeAlignmentsOfTheirOwn) {
  {
    Sequences q(300);
    q.same(40, 70);
    q.same(150, 170);
    add(40, 40, 30);
    add(150, 150, 20);
    assemble(q);
    auto mas = alignments();
    ASSERT_EQ(mas.size(), 2u);
    EXPECT_EQ(mas[0]->left1, 150);  // case: B alone, finished first
    EXPECT_EQ(mas[0]->score, 100);
    EXPECT_EQ(mas[1]->left1, 40);
    EXPECT_EQ(mas[1]->score, 150);
  }
  release_alignments();
  {
    Sequences q(300);
    q.same(40, 60);
    q.same(150, 180);
    add(40, 40, 20);
    add(150, 150, 30);
    assemble(q);
    auto mas = alignments();
    ASSERT_EQ(mas.size(), 2u);
    EXPECT_EQ(mas[0]->left1, 40);  // the group ends when a stronger tuple starts one
    EXPECT_EQ(mas[1]->left1, 150);
    EXPECT_EQ(cell->tuples, nullptr);
  }
}

// A tuple that would not pass the threshold on its own is freed, not split off.
TEST_F(AssembleTest, WeakUnjoinedTupleIsFreed) {
  Sequences q(300);
  q.same(40, 70);
  q.same(150, 160);
  add(40, 40, 30);
  add(150, 150, 10);
  feature->min_score = 60;
  assemble(q);
  auto mas = alignments();
  ASSERT_EQ(mas.size(), 1u);
  EXPECT_EQ(mas[0]->left1, 40);
  EXPECT_EQ(tuples_of(mas[0]).size(), 1u);
}

// Chain X, B, C: B (on diagonal +15, overlapping X by two letters) would
// join X, but C further on the diagonal of X is better, so B is dropped
// before it could trim X, and C joins X.
TEST_F(AssembleTest, LookAheadLetsABetterTupleReplaceTheCandidate) {
  Sequences q(300);
  q.same(40, 105);
  for (int i = 73; i < 93; ++i) q.s1[i] = q.s2[i] = q.s1[i - 15];
  add(40, 40, 20);
  add(58, 73, 20);
  add(80, 80, 25);
  assemble(q);
  auto mas = alignments();
  ASSERT_EQ(mas.size(), 1u);
  EXPECT_EQ(tuples_of(mas[0]), (std::vector<std::vector<int>>{{40, 40, 20}, {80, 80, 25}}));
  EXPECT_EQ(mas[0]->score, 100 + 100 + 125);
}

// Chain P, A, B: A joins P, B does not join A, but P followed by B scores
// better than P followed by A, so B takes A's place.
TEST_F(AssembleTest, LaterTupleReplacesTheLastMerged) {
  Sequences q(300);
  q.same(40, 100);
  for (int i = 75; i < 95; ++i) q.s1[i] = q.s2[i] = q.s1[i - 15];
  add(40, 40, 20);
  add(60, 75, 20);
  add(80, 80, 20);
  assemble(q);
  auto mas = alignments();
  ASSERT_EQ(mas.size(), 1u);
  EXPECT_EQ(tuples_of(mas[0]), (std::vector<std::vector<int>>{{40, 40, 20}, {80, 80, 20}}));
  EXPECT_EQ(mas[0]->score, 100 + 100 + 100);
}

// Overlapping tuples on one diagonal, 14 shared letters charged at
// max_abs_score 6: the join costs exactly -100, the score of either tuple.
// A merge needs the group to gain strictly, a skip accepts an equal score.
TEST_F(AssembleTest, MergeNeedsAGainWhileSkipAcceptsATie) {
  max_abs_score = 6;
  struct Case { bool poor_tuple_between; int overlap; size_t alignments; };
  for (Case t : {Case{false, 13, 1}, Case{false, 14, 2}, Case{true, 14, 1}}) {
    release_alignments();
    Sequences q(300);
    q.same(40, 80);
    add(40, 40, 20);
    if (t.poor_tuple_between) add(200, 200, 6);
    add(60 - t.overlap, 60 - t.overlap, 20);
    assemble(q);
    EXPECT_EQ(alignments().size(), t.alignments) << t.poor_tuple_between << " " << t.overlap;
    EXPECT_EQ(cell->tuples, nullptr);
  }
}

// A poor tuple B is skipped and the next one joins A; that join is computed
// with the floor of the skipped tuple (its score -24 plus xdrop 25), under
// which the kernel gives up and returns -1.
TEST_F(AssembleTest, SkippedTupleLendsItsScoreToTheFloor) {
  Sequences q(300);
  q.same(40, 90);
  add(40, 40, 20);
  add(200, 200, 6);
  add(70, 70, 20);
  assemble(q);
  auto mas = alignments();
  ASSERT_EQ(mas.size(), 1u);
  EXPECT_EQ(tuples_of(mas[0]), (std::vector<std::vector<int>>{{40, 40, 20}, {70, 70, 20}}));
  EXPECT_EQ(mas[0]->score, 100 - 1 + 100);
}

// The entropy test is strict: a homopolymer (entropy 0) fails even -e 0, in
// the first and in the second sequence. It is counted for the output limit.
TEST_F(AssembleTest, EntropyEqualToTheMinimumIsRejected) {
  Parameters.min_entropy = 0;
  {
    Sequences q(200);
    for (int i = 0; i < 200; ++i) q.s1[i] = q.s2[i] = A;
    add(80, 80, 30);
    assemble(q);
    EXPECT_TRUE(alignments().empty());
    EXPECT_EQ(cell->tuples, nullptr);
  }
  {
    Sequences q(200);
    q.same(0, 200);
    for (int i = 0; i < 200; ++i) q.s2[i] = A;
    for (int x : {A, C, G, T}) substitution_matrix[x][A] = substitution_matrix[A][x] = 5;
    add(80, 80, 30);
    assemble(q);
    EXPECT_TRUE(alignments().empty());
  }
  EXPECT_EQ(feature->counters.MAcount[9], 2);
}

// The right end is estimated at 65 (the ungapped hop pairs the first
// sequence's A twice) while the gapped extension finds 64; acceptance follows
// the estimate, the stored score the gapped extension.
TEST_F(AssembleTest, EstimateDecidesAcceptance) {
  const char* Y = "CATGCATGCATGCAT";
  auto build = [&](Sequences& q) {
    q.same(70, 100);
    q.s1[100] = q.s2[100] = q.s2[101] = A;
    for (int i = 0; i < 15; ++i) q.s1[101 + i] = q.s2[102 + i] = static_cast<unsigned char>(
                                     std::string("ACGT").find(Y[i]));
    for (int i = 116; i < 200; ++i) q.s1[i] = A;
    for (int i = 117; i < 200; ++i) q.s2[i] = T;
  };
  Sequences probe(200);
  build(probe);
  int r = 0, e1 = 100, e2 = 100;
  UngappedExtendRight(probe.s1.data(), 100, 24, probe.s2.data(), 100, 24, 25, r, e1, e2);
  ASSERT_EQ(r, 65);
  for (int threshold : {214, 215}) {
    Sequences q(200);
    build(q);
    release_alignments();
    feature->min_score = threshold;
    add(70, 70, 30);
    assemble(q);
    auto mas = alignments();
    if (threshold == 214) {
      ASSERT_EQ(mas.size(), 1u);
      EXPECT_EQ(mas[0]->score, 150 + 64);
      EXPECT_EQ(mas[0]->left1, 70);
      EXPECT_EQ(mas[0]->right1, 116);
      EXPECT_EQ(mas[0]->right2, 117);
    } else {
      EXPECT_TRUE(mas.empty());
    }
  }
}

}  // namespace
