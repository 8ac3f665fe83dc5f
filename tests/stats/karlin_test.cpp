// Lambda and K, and the composition adjustment of the matrix.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "core/config.h"
#include "stats/adjust.h"
#include "stats/karlin.h"

namespace {

// Builds the matrix from the four costs of a preset row and restores the
// defaults afterwards.
class MatrixFixture : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = Parameters;
    if (!substitution_matrix) substitution_matrix = int_directtable(32, 32);
    use_costs(5, -4, -3, -4);
  }
  void TearDown() override {
    Parameters = saved_;
    ComputeSubstitutionMatrix();
  }
  void use_costs(int match, int transversion, int transition, int other) {
    Parameters.cost_match = match;
    Parameters.cost_transversion = transversion;
    Parameters.cost_transition = transition;
    Parameters.cost_other = other;
    ComputeSubstitutionMatrix();
  }
  // Frequencies and pair probabilities from the A C G T counts of two files.
  PairProbabilities pairs(std::vector<int> first, std::vector<int> second) {
    first_ = first;
    second_ = second;
    return computePairProbabilities(computeBaseFrequencies(first_.data(), second_.data()));
  }
  std::vector<int> block(int R, int C) const {
    std::vector<int> out;
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 4; ++c) out.push_back(substitution_matrix[R + k][C + c]);
    return out;
  }

  ParametersRecord saved_;
  std::vector<int> first_, second_;
};

using KarlinTest = MatrixFixture;

TEST_F(KarlinTest, UniformCompositionDefaultAndPresetZero) {
  PairProbabilities p = pairs({25, 25, 25, 25}, {7, 7, 7, 7});
  EXPECT_EQ(p, gv_pair_probabilities);
  EXPECT_DOUBLE_EQ(p[1][2], 1.0 / 16);
  double lambda = computeLambda(p);
  EXPECT_NEAR(lambda, 0.1776, 1e-4);
  EXPECT_NEAR(computeK(p, lambda), 0.162, 1e-3);

  use_costs(1, -3, -2, -3);
  lambda = computeLambda(p);
  EXPECT_NEAR(lambda, 1.3611, 1e-4);
  EXPECT_NEAR(computeK(p, lambda), 0.682, 1e-3);
}

// The bisection starts from a bracket one unit wide and halves it until it is
// at most 1e-9 wide: 30 halvings. The last mid evaluated is an odd multiple
// of 2^-30; the centre of the final bracket would be an odd multiple of 2^-31.
TEST_F(KarlinTest, LambdaIsTheLastMidEvaluated) {
  PairProbabilities p = pairs({25, 25, 25, 25}, {25, 25, 25, 25});
  for (int preset_match : {5, 1}) {
    SCOPED_TRACE(preset_match);
    if (preset_match == 1) use_costs(1, -3, -2, -3);
    double scaled = std::ldexp(computeLambda(p), 30);
    EXPECT_EQ(scaled, std::floor(scaled));
    EXPECT_EQ(std::fmod(scaled, 2.0), 1.0);
  }
}

TEST_F(KarlinTest, ExponentTooLargeInTheNegativePartOfK) {
  PairProbabilities p = pairs({1, 1, 1, 1}, {1, 1, 1, 1});
  // A negative Lambda makes the factors of the negative sums grow: e^80 > 1e17.
  EXPECT_EXIT(computeK(p, -1.0), testing::ExitedWithCode(1),
              testing::Eq("* Error : \"compute K,  exponent is too large\\n\" \n"));
}

TEST_F(KarlinTest, FileWithoutAcgtCountsAsUniform) {
  std::vector<int> none = {0, 0, 0, 0}, some = {3, 1, 0, 0};
  BaseFrequencies f = computeBaseFrequencies(none.data(), some.data());
  EXPECT_EQ(f, gv_base_frequencies);
  EXPECT_EQ(none, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ((std::vector<double>{f[0][0], f[0][1], f[0][2], f[0][3]}),
            (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
  EXPECT_EQ((std::vector<double>{f[1][0], f[1][1], f[1][2], f[1][3]}),
            (std::vector<double>{0.75, 0.25, 0.0, 0.0}));
}

TEST_F(KarlinTest, UniformCompositionLeavesTheMatrix) {
  pairs({1, 1, 1, 1}, {1, 1, 1, 1});
  EXPECT_EQ(adjustMatrixToComposition(substitution_matrix, gv_pair_probabilities), 0);
  EXPECT_EQ(block(0, 0), (std::vector<int>{5, -4, -3, -4, -4, 5, -4, -3, -3, -4, 5, -4, -4, -3, -4, 5}));
}

TEST_F(KarlinTest, BiasedCompositionRescalesAllFourBlocksAndTheUCopies) {
  pairs({35, 15, 15, 35}, {35, 15, 15, 35});
  EXPECT_EQ(adjustMatrixToComposition(substitution_matrix, gv_pair_probabilities), 1);
  const std::vector<int> expected = {4, -4, -3, -5, -4, 6, -3, -3, -3, -3, 6, -4, -5, -3, -4, 4};
  for (int R : {0, 16})
    for (int C : {0, 16}) {
      SCOPED_TRACE(testing::Message() << "block " << R << "," << C);
      EXPECT_EQ(block(R, C), expected);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(substitution_matrix[R + 7][C + k], expected[12 + k]);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(substitution_matrix[R + k][C + 7], expected[4 * k + 3]);
      EXPECT_EQ(substitution_matrix[R + 7][C + 7], 4);
    }
  // Scores of the other letters are untouched.
  EXPECT_EQ(substitution_matrix[4][0], -3);
  EXPECT_EQ(substitution_matrix[6][6], -4);
  EXPECT_EQ(substitution_matrix[0][20], -3);
}

TEST_F(KarlinTest, PairProbabilityOfNinetyNinePercentStoresTheLowestScore) {
  pairs({100, 0, 0, 0}, {0, 99, 1, 0});
  ASSERT_EQ(gv_pair_probabilities[0][1] + 0.01, 1.0);
  EXPECT_EQ(adjustMatrixToComposition(substitution_matrix, gv_pair_probabilities), 1);
  EXPECT_EQ(substitution_matrix[0][1], INT_MIN);
  EXPECT_EQ(substitution_matrix[16][17], INT_MIN);
  EXPECT_EXIT(computeK(gv_pair_probabilities, 0.5), testing::ExitedWithCode(1),
              testing::Eq("* Error : \"compute K is not possible, because the scores given (-C "
                          "parameter) are too large\\n\" \n"));
}

const char* const LAMBDA_ERROR =
    "* Error : \"Lambda value cannot be computed\\n\" \" Most common reason is a strong AT/GC "
    "sequence bias ...\\n\" \" Please fix it with the -L option, or change the scoring system with "
    "the -C parameter\\n\" \" Example : -C 5,-4\\n\" \n";

TEST_F(KarlinTest, OnlyAdenineCannotGiveLambda) {
  PairProbabilities p = pairs({40, 0, 0, 0}, {40, 0, 0, 0});
  EXPECT_EQ(adjustMatrixToComposition(substitution_matrix, gv_pair_probabilities), 1);
  EXPECT_EQ(substitution_matrix[0][0], 0);
  EXPECT_EXIT(computeLambda(p), testing::ExitedWithCode(1), testing::Eq(LAMBDA_ERROR));
  // With the scores unadjusted (as with 16 given scores) A:A stays 5: the mean is positive.
  ComputeSubstitutionMatrix();
  EXPECT_EXIT(computeLambda(p), testing::ExitedWithCode(1), testing::Eq(LAMBDA_ERROR));
}

TEST_F(KarlinTest, NoPositiveScoreCannotGiveLambda) {
  use_costs(0, -4, -3, -4);
  PairProbabilities p = pairs({1, 1, 1, 1}, {1, 1, 1, 1});
  EXPECT_EXIT(computeLambda(p), testing::ExitedWithCode(1), testing::Eq(LAMBDA_ERROR));
}

TEST_F(KarlinTest, ScoreSpanLimitOfK) {
  PairProbabilities p = pairs({1, 1, 1, 1}, {1, 1, 1, 1});
  // smax - smin + 1 = 209715 gives N = 4194301, the largest accepted span.
  substitution_matrix[0][0] = 209710;
  double k = computeK(p, 0.001);
  EXPECT_GT(k, 0.0);
  substitution_matrix[0][0] = 209711;
  EXPECT_EXIT(computeK(p, 0.001), testing::ExitedWithCode(1),
              testing::Eq("* Error : \"compute K is not possible, because the scores given (-C "
                          "parameter) are too large\\n\" \n"));
}

}  // namespace
