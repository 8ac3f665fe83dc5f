#include "align/ungapped.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "align/kernel_sweep.h"
#include "align/ungapped_vector.h"
#include "core/config.h"
#include "support/common_fixture.h"

namespace {

using test_support::codes;

// Match +2, mismatch -10, X = 5, gap costs -2/-1, delta chosen per test.
struct UngappedTest : ::testing::Test {
  SubstitutionMatrix saved_matrix = substitution_matrix;
  int saved_delta = delta, saved_open = Parameters.gap_open, saved_extend = Parameters.gap_extend;
  void SetUp() override {
    substitution_matrix = int_directtable(32, 32);
    for (int a = 0; a < 32; a++)
      for (int b = 0; b < 32; b++) substitution_matrix[a][b] = a == b ? 2 : -10;
    Parameters.gap_open = -2;
    Parameters.gap_extend = -1;
    delta = 1;
  }
  void TearDown() override {
    std::free(substitution_matrix);
    substitution_matrix = saved_matrix;
    delta = saved_delta;
    Parameters.gap_open = saved_open;
    Parameters.gap_extend = saved_extend;
  }
};

TEST_F(UngappedTest, ScoreReadsTheSecondSequenceLetterAsRow) {
  substitution_matrix[0][1] = 7;   // row A, column C
  substitution_matrix[1][0] = -7;  // row C, column A
  const auto s1 = codes("AAC"), s2 = codes("CCA");
  EXPECT_EQ(UngappedScore(s1.data(), 0, s2.data(), 0, 3), -7 - 7 + 7);
  EXPECT_EQ(UngappedScore(s1.data(), 1, s2.data(), 0, 1), -7);
  EXPECT_EQ(UngappedScore(s1.data(), 2, s2.data(), 2, 1), 7);
  EXPECT_EQ(UngappedScore(s1.data(), 0, s2.data(), 0, 0), 0);
  EXPECT_EQ(UngappedScore(s1.data(), 0, s2.data(), 0, -2), 0);
}

TEST_F(UngappedTest, RoomWithinDeltaChangesNothing) {
  const auto s = codes("ACGTACGTACGT");
  int best = 0, a = 6, b = 6;
  UngappedExtendLeft(s.data(), 6, 1, s.data(), 6, 6, 12, 5, best, a, b);
  UngappedExtendRight(s.data(), 6, 6, s.data(), 6, 1, 5, best, a, b);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 6);
}

TEST_F(UngappedTest, MismatchesAtOnceKeepTheStart) {
  const auto s1 = codes("AAAAAAAAAAAA"), s2 = codes("CCCCCCCCCCCC");
  int best = 0, a = 10, b = 10;
  UngappedExtendLeft(s1.data(), 10, 10, s2.data(), 10, 10, 12, 5, best, a, b);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 10);
  best = 0, a = 2, b = 2;
  UngappedExtendRight(s1.data(), 2, 10, s2.data(), 2, 10, 5, best, a, b);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(a, 2);
}

TEST_F(UngappedTest, PlainRunsStopShortOfTheRoom) {
  delta = 0;
  const auto s = codes("ACGTACGTACGTAC"), t = codes("ACGTACGTACGTAC");
  int best = 0, a = 10, b = 10;  // left: pairs k = 1 .. room - 1
  UngappedExtendLeft(s.data(), 10, 10, t.data(), 10, 10, 14, 5, best, a, b);
  EXPECT_EQ(best, 18);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  best = 0, a = 0, b = 0;  // right: pairs k = 0 .. room - 1
  UngappedExtendRight(s.data(), 0, 10, t.data(), 0, 10, 5, best, a, b);
  EXPECT_EQ(best, 20);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 10);
}

// One letter inserted in the second sequence after eight matches.
TEST_F(UngappedTest, RightExtensionHopsToANeighbouringDiagonal) {
  const auto s1 = codes("ACGTTGCAGATTACAGGC"), s2 = codes("ACGTTGCATGATTACAGGC");
  int best = 0, e1 = 0, e2 = 0;
  UngappedExtendRight(s1.data(), 0, 18, s2.data(), 0, 19, 5, best, e1, e2);
  // 16 on diagonal 0, then 16 - 2 - 1, the best pair's letter again (-10), nine matches.
  EXPECT_EQ(best, 21);
  EXPECT_EQ(e1, 17);
  EXPECT_EQ(e2, 18);
  delta = 0;  // only the unshifted diagonal
  best = 0, e1 = 0, e2 = 0;
  UngappedExtendRight(s1.data(), 0, 18, s2.data(), 0, 19, 5, best, e1, e2);
  EXPECT_EQ(best, 16);
  EXPECT_EQ(e1, 8);
  EXPECT_EQ(e2, 8);
}

TEST_F(UngappedTest, LeftExtensionHopsToANeighbouringDiagonal) {
  const auto s1 = codes("CGGACATTAGACGTTGCA"), s2 = codes("CGGACATTAGTACGTTGCA");
  int best = 0, b1 = 18, b2 = 19;
  UngappedExtendLeft(s1.data(), 18, 18, s2.data(), 19, 19, 19, 5, best, b1, b2);
  // 16 on diagonal 0; the next diagonal starts one letter left of the best
  // point at 16 - 2 - 1 and matches up to the room.
  EXPECT_EQ(best, 29);
  EXPECT_EQ(b1, 2);
  EXPECT_EQ(b2, 2);
}

// In the forward self comparison both sequences are one array: a hop onto the
// main diagonal stops there, a copy of the same letters does not.
TEST_F(UngappedTest, SelfComparisonNeverPairsALetterWithItself) {
  std::string text;
  for (int i = 0; i < 20; i++) text += "ACG";
  const auto s = codes(text), copy = codes(text);
  int best = 0, e1 = 0, e2 = 1;
  UngappedExtendRight(s.data(), 0, 50, s.data(), 1, 50, 5, best, e1, e2);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(e2, 1);
  UngappedExtendRight(s.data(), 0, 50, copy.data(), 1, 50, 5, best, e1, e2);
  EXPECT_GT(best, 0);
  best = 0, e1 = 40, e2 = 41;
  UngappedExtendLeft(s.data(), 40, 40, s.data(), 41, 41, (int)s.size() - 1, 5, best, e1, e2);
  EXPECT_EQ(best, 0);
}

TEST_F(UngappedTest, SingleHitExtendsBothWaysAlongItsDiagonal) {
  const auto s = codes("ACGTACGTACGTACGTACGTACGTACGTAC");  // 30 letters
  int left, right, start, end;
  ExtendSingleHit(s.data(), 30, s.data(), 30, 15, 15, 5, substitution_matrix, left, right, start, end);
  EXPECT_EQ(left, 30);  // the left part scores the seed window too
  EXPECT_EQ(start, 0);
  EXPECT_EQ(right, 30);
  EXPECT_EQ(end, 30);

  ExtendSingleHit(s.data(), 30, s.data(), 30, 30, 30, 5, substitution_matrix, left, right, start, end);
  EXPECT_EQ(right, 0);  // window at the very end: no right part
  EXPECT_EQ(end, 30);
  ExtendSingleHit(s.data(), 30, s.data(), 30, 0, 0, 5, substitution_matrix, left, right, start, end);
  EXPECT_EQ(left, 0);  // at position 0: no left part
  EXPECT_EQ(start, 0);
  EXPECT_EQ(right, 60);
}

TEST_F(UngappedTest, SingleHitStopsWhenTheTotalFallsBelowMinusXMinusBest) {
  const auto s1 = codes("ACGTACGTAAGGGGGG"), s2 = codes("ACGTACGTAACCCCCC");
  int left, right, start, end;
  ExtendSingleHit(s1.data(), 16, s2.data(), 16, 8, 8, 5, substitution_matrix, left, right, start, end);
  EXPECT_EQ(right, 4);  // 4, then -6 (not below -9), then -16
  EXPECT_EQ(end, 10);
  EXPECT_EQ(left, 16);
  EXPECT_EQ(start, 0);
}

}  // namespace

// An end extension pairs no letter outside the second sequence's record
// (the records of a file lie end to end): whatever lies before the record
// (right end at its start) or after it (left end at its last letter)
// changes nothing, even when delta is larger than the seeds' span.
TEST_F(UngappedTest, ExtensionsStayInsideTheSecondRecord) {
  delta = 3;
  struct Case {
    bool right;
    const char* first;   // s1
    int p1;
    const char* record;  // s2's record
    int p2;
  } cases[] = {
      // shift -1 would pair s1's A with the letter before the record, then run on
      {true, "ACGTTTTTTTTT", 0, "CGTTTTTTTTTT", 0},
      // shift -2 would pair s1's A with the letter after the record, then run on
      {false, "TTTTTTTTTTCA", 12, "TTTTTTTTTTTC", 11},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<int>> found;
    for (const std::string around : {"A", "C", "G", "T"}) {
      const std::string pad = around + around + around + around;
      const auto s1 = codes(c.first), s2 = codes(pad + c.record + pad);
      const int L2 = static_cast<int>(std::string(c.record).size());
      int best = 0, a = c.p1, b = c.p2;
      if (c.right)
        UngappedExtendRight(s1.data(), c.p1, 12 - c.p1, s2.data() + 4, c.p2, L2 - c.p2, 5, best, a, b);
      else
        UngappedExtendLeft(s1.data(), c.p1, c.p1, s2.data() + 4, c.p2, c.p2, L2, 5, best, a, b);
      found.push_back({best, a, b});
    }
    for (const std::vector<int>& f : found) EXPECT_EQ(f, found[0]) << (c.right ? "right" : "left");
  }
}

namespace {

// The extensions read through the flat scores (lanes of shifted runs where
// the processor has AVX2) against the plain loop over the matrix, on random
// related sequences: the second is the first with substitutions and short
// indels, so that runs rise, fall and hop diagonals; a fifth of the calls
// compare one array with itself. Every delta from 0 to 9 (1 to 7 take the
// lanes), gap costs and X vary; the positions reach the record's edges,
// where the lanes give way to the loop. Small and int-only scores both.
TEST_F(UngappedTest, FlatScoresAgreeWithThePlainLoop) {
  std::mt19937 rng(20261225);
  auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  std::vector<int> values(32 * 32);
  for (int trial = 0; trial < 6000; trial++) {
    const bool wide = trial % 7 == 3;
    for (int a = 0; a < 32; a++)
      for (int b = 0; b < 32; b++) {
        int x = a % 16 == b % 16 ? pick(2, 6) : pick(-6, 1);
        if (wide && a == b) x = 200 + pick(0, 9);
        substitution_matrix[a][b] = values[a * 32 + b] = x;
      }
    KernelScores scores;
    kernel_score_tables(substitution_matrix, &scores);
    ASSERT_EQ(scores.small, !wide);
    delta = pick(0, 9);
    Parameters.gap_open = -pick(0, 20);
    Parameters.gap_extend = -pick(0, 6);
    const int X = pick(1, 40);
    const int n1 = pick(20, 400);
    std::vector<unsigned char> s1(n1 + 1);
    for (int i = 0; i < n1; i++)
      s1[i] = static_cast<unsigned char>(rng() % 8 == 0 ? pick(0, 31) : pick(0, 3));
    std::vector<unsigned char> s2;
    for (int i = 0; i < n1; i++) {
      const int r = pick(0, 99);
      if (r < 3) continue;                                              // deletion
      if (r < 6) s2.push_back(static_cast<unsigned char>(pick(0, 3)));  // insertion
      s2.push_back(r < 25 ? static_cast<unsigned char>(pick(0, 3)) : s1[i]);
    }
    const bool self = trial % 5 == 0;
    const unsigned char* a = s1.data();
    const unsigned char* b = self ? s1.data() : s2.data();
    const int L2 = self ? n1 : static_cast<int>(s2.size());
    const int p1 = pick(0, n1), p2 = std::min(pick(0, L2), L2);
    const int W = pick(1, 160);
    for (bool right : {false, true}) {
      int best[2], q1[2], q2[2];
      const int start = trial % 3 == 0 ? pick(0, 30) : 0;
      for (int form = 0; form < 2; form++) {
        const KernelScores* with = form ? &scores : nullptr;
        best[form] = start;
        q1[form] = -1, q2[form] = -1;
        if (right) {
          const int room1 = std::min(W, n1 - p1), room2 = std::min(W, L2 - p2);
          UngappedExtendRight(a, p1, room1, b, p2, room2, X, best[form], q1[form], q2[form], with);
        } else {
          const int room1 = std::min(W, p1), room2 = std::min(W, p2);
          UngappedExtendLeft(a, p1, room1, b, p2, room2, L2, X, best[form], q1[form], q2[form],
                             with);
        }
      }
      ASSERT_EQ(best[1], best[0]) << "trial " << trial << (right ? " right" : " left");
      ASSERT_EQ(q1[1], q1[0]) << "trial " << trial;
      ASSERT_EQ(q2[1], q2[0]) << "trial " << trial;
    }
    const int n = std::min(n1 - p1, L2 - p2);
    ASSERT_EQ(UngappedScore(a, p1, b, p2, n, &scores), UngappedScore(a, p1, b, p2, n));
  }
}

}  // namespace

namespace {

// The AVX-512 lanes against the AVX2 ones (the extensions above take the
// former where the processor has it): random letters and scores, lanes in
// and out of play, starts above and below the floor, both directions.
TEST(UngappedLanes, BothVectorFormsAgree) {
  if (!ungapped_avx2_available() || !ungapped_avx512_available())
    GTEST_SKIP() << "needs both AVX2 and AVX-512";
  std::mt19937 rng(1225);
  auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  std::vector<signed char> flat8(32 * 32);
  std::vector<unsigned char> a(700), letters(700);
  for (int trial = 0; trial < 4000; trial++) {
    for (signed char& x : flat8) x = static_cast<signed char>(pick(-12, 4));
    for (int i = 0; i < 32; i++) flat8[i * 32 + i] = static_cast<signed char>(pick(1, 9));
    for (unsigned char& x : a) x = static_cast<unsigned char>(pick(0, 3) + 4 * (pick(0, 9) == 0));
    for (unsigned char& x : letters) x = static_cast<unsigned char>(pick(0, 31));
    const int step = trial % 2 ? 1 : -1;
    const int k = pick(0, 5), end = k + pick(0, 250);
    const int X = pick(1, 40);
    const unsigned live = static_cast<unsigned>(rng()) & 0x7FFF;
    unsigned char order[16];
    int shift[16];
    for (int j = 0; j < 16; j++) {
      order[j] = static_cast<unsigned char>(pick(0, 15));
      shift[j] = pick(-8, 8);
    }
    int best[2][16], best_k[2][16];
    // Both read a[step * k] and window[step * k + j] for j < 16.
    // Every fourth trial starts its scores near the int16 limit, so that the
    // AVX-512 lanes keep int32.
    const int high = trial % 4 == 3 ? 32700 : 0;
    const int largest = *std::max_element(flat8.begin(), flat8.end());
    const LaneRound round{a.data() + 340, step, letters.data() + 340, order, shift, k, end, X,
                          flat8.data(), live, high + pick(-X - 3, 30), pick(-8, 8), -pick(0, 6),
                          high + pick(-5, 40), largest};
    const LaneOutcome r2 = ungapped_lanes_avx2(round, best[0], best_k[0]);
    const LaneOutcome r5 = ungapped_lanes_avx512(round, best[1], best_k[1]);
    ASSERT_EQ(r2.reached, r5.reached) << "trial " << trial;
    ASSERT_EQ(r2.improved, r5.improved) << "trial " << trial;
    for (int j = 0; j < 16; j++) {
      ASSERT_EQ(best[0][j], best[1][j]) << "trial " << trial << " lane " << j;
      ASSERT_EQ(best_k[0][j], best_k[1][j]) << "trial " << trial << " lane " << j;
      ASSERT_EQ(r5.improved >> j & 1, unsigned{best_k[1][j] >= 0}) << "trial " << trial;
    }
  }
}

}  // namespace
