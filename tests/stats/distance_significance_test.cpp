// The distance model (rho, delta), the trinucleotide background and the
// score/E-value conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/config.h"
#include "sequence/sequence_data.h"
#include "stats/distance_model.h"
#include "stats/significance.h"

namespace {

TEST(IntPower, BySquaring) {
  EXPECT_EQ(intPower(0.75, 0), 1.0);
  EXPECT_EQ(intPower(2.0, 1), 2.0);
  EXPECT_EQ(intPower(2.0, 10), 1024.0);
  // An odd exponent has to keep the sign of a negative base.
  EXPECT_EQ(intPower(-3.0, 3), -27.0);
  EXPECT_NEAR(intPower(0.75, 9), std::pow(0.75, 9), 1e-15);
}

TEST(DistanceModel, RhoDeltaAndChainSpan) {
  struct Case {
    double p;
    int w;
    double indel, alpha;
    int rho, delta;
  };
  const std::vector<Case> cases = {
      {0.75, 9, 0.08, 0.05, 135, 6},  // defaults
      {0.75, 9, 0.0, 0.05, 135, 0},   // no indels: the walk never moves
      {0.75, 0, 0.08, 0.05, 1, 1},    // weight 0: the first step already matches
      {0.75, 9, 0.08, 1.0, 0, 0},     // tolerance 100 %: nothing is required
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "w " << c.w << " indel " << c.indel << " alpha " << c.alpha);
    int r = waiting_time_distrib_2(c.p, c.w, c.alpha);
    EXPECT_EQ(r, c.rho);
    // delta is derived from the rho just computed, not from the expected one, so an error in rho
    // can show up in both checks.
    int d = computeDelta(c.indel, r, c.alpha);
    EXPECT_EQ(d, c.delta);
    if (c.rho == 135 && c.delta == 6) {
      EXPECT_EQ(r + d + 1, 142);
    }
  }
}

// The walk by squaring equals a steps of plain convolution.
TEST(DistanceModel, RandomWalkMatchesStepByStepConvolution) {
  for (int a : {0, 1, 2, 37, 64, 135}) {
    SCOPED_TRACE(a);
    const double x = 0.08;
    // Cell i stands for a net shift of i - a, with the start in cell a. In a steps the walk cannot
    // leave the 2a + 1 cells, so the bounds checks below lose no probability. For a = 1 the result
    // is 0.04, 0.92, 0.04.
    std::vector<double> plain(2 * a + 1, 0.0);
    plain[a] = 1.0;
    for (int step = 0; step < a; ++step) {
      std::vector<double> next(plain.size(), 0.0);
      for (size_t i = 0; i < plain.size(); ++i) {
        next[i] += plain[i] * (1 - x);
        if (i > 0) next[i - 1] += plain[i] * x / 2;
        if (i + 1 < plain.size()) next[i + 1] += plain[i] * x / 2;
      }
      plain = next;
    }
    double* walk = randomwalk_probability_of_pos3(x, a);
    double total = 0.0;
    for (int i = 0; i <= 2 * a; ++i) {
      EXPECT_NEAR(walk[i], plain[i], 1e-15);
      // The tolerance is relative, so the symmetry is tested even in the tails, where the values
      // are far smaller than the absolute 1e-15 above.
      EXPECT_NEAR(walk[i], walk[2 * a - i], 1e-12 * walk[i]);
      total += walk[i];
    }
    EXPECT_NEAR(total, 1.0, 1e-12);
    // The caller owns the returned array and releases it with free.
    std::free(walk);
  }
}

TEST(WordMutationProbabilities, ProductOfTheTwoCompositions) {
  std::vector<int> first(64, 0), second(64, 0);
  // The totals are 4 and 8 words, so the pair (0, 5) gets 3/4 * 2/8 = 6/32 and the pair (63, 6)
  // gets 1/4 * 6/8 = 6/32.
  first[0] = 3;
  first[63] = 1;
  second[5] = 2;
  second[6] = 6;
  WordPairProbabilities w = computeWordMutationProbabilities(first.data(), second.data());
  // The result is also kept in the global, sharing the same storage, and each row of 64 points
  // into one block of 4096 values.
  EXPECT_EQ(gv_word_pair_probabilities.probabilities, w.probabilities);
  EXPECT_EQ(w.probabilities[1], w.prtable + 64);
  EXPECT_DOUBLE_EQ(w.probabilities[0][5], 6.0 / 32);
  EXPECT_DOUBLE_EQ(w.probabilities[63][6], 6.0 / 32);
  EXPECT_EQ(w.probabilities[1][5], 0.0);
  double total = 0.0;
  for (int i = 0; i < 4096; ++i) total += w.prtable[i];
  EXPECT_DOUBLE_EQ(total, 1.0);

  // A file without trinucleotides has a total of 0; the table must then be all zeros rather than
  // the result of a division by zero.
  std::vector<int> none(64, 0);
  w = computeWordMutationProbabilities(first.data(), none.data());
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(w.prtable[i], 0.0);
}

TEST(Significance, ThresholdBitScoreAndEValue) {
  const double lambda = 0.17758, k = 0.16214;
  // The threshold is ln(K m n / E) / Lambda rounded down: ln(1.6214e10) / 0.17758 is about 132.4,
  // giving 132. The next score, 133, is the first whose E-value is below 10, as the 8.97 below
  // shows.
  EXPECT_EQ(computeScoreThreshold(k, lambda, 1000000, 1000000, 10.0), 132);
  EXPECT_EQ(computeScoreThreshold(k, lambda, 1000, 1000, 10.0), 54);
  EXPECT_EQ(computeScoreThreshold(k, lambda, 1000000, 1000000, 0.001), 184);
  EXPECT_NEAR(eValue(k, lambda, 1000000, 1000000, 133), 8.97, 5e-3);
  EXPECT_NEAR(bitScore(k, lambda, 133), 36.7, 5e-2);
  // E above K m n: the threshold goes below zero and is floored (-2.3 gives -3).
  EXPECT_EQ(computeScoreThreshold(1.0, 1.0, 1, 1, std::exp(2.3)), -3);
  // A vanishing Lambda cannot push the threshold out of the int range.
  EXPECT_EQ(computeScoreThreshold(k, 1e-9, 2000000000, 2000000000, 1e-100), INT_MAX);
}

TEST(Significance, FirstLengthFollowsTheSelectedRecord) {
  int sizes[3] = {10, 25, 7};
  // seqdata and selected_chunk are globals, and chunksize will point to a local array, so both are
  // put back before the test returns. The checks are EXPECT, not ASSERT, so that a failure still
  // reaches the restore.
  SequenceData saved = seqdata[0];
  int saved_chunk = selected_chunk;
  seqdata[0].size = 42;
  seqdata[0].chunksize = sizes;
  // Selection counts from 1, so 2 picks sizes[1] = 25, while 0 selects no record and gives the
  // whole size, 42.
  selected_chunk = 2;
  EXPECT_EQ(firstSearchLength(seqdata[0], selected_chunk, 1), 25);
  selected_chunk = 0;
  EXPECT_EQ(firstSearchLength(seqdata[0], selected_chunk, 1), 42);
  seqdata[0] = saved;
  selected_chunk = saved_chunk;
}

}  // namespace
