/*
 * Checks how UpdateOutputLimit sorts scores into power-of-two classes, counts them in MAcount and
 * raises min_score once a class holds more than output_limit candidates. The new threshold is the
 * top score of that class, and a class whose top is not above the current threshold changes
 * nothing.
 */
#include "assembly/output_limit.h"

#include <gtest/gtest.h>

#include <string>

#include "core/feature.h"
#include "core/config.h"

namespace {

const std::string kRaised =
    "\n* Warning : \"-O limit reached => increasing score threshold\" \n"
    "the score threshold is now = 127\n";

class OutputLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_limit = Parameters.output_limit;
    feature.counters.MAcount = counts;
    feature.min_score = 30;
  }
  void TearDown() override { Parameters.output_limit = saved_limit; }

  std::string update(int score) {
    testing::internal::CaptureStderr();
    UpdateOutputLimit(&feature, score);
    return testing::internal::GetCapturedStderr();
  }

  int saved_limit = 0;
  int counts[32] = {};
  Feature feature{};
};

// Scores of zero or less share class 0; otherwise the class is the bit length of the score, so 64
// and 127 fall in class 7 and 1 << 20 in class 21.
TEST_F(OutputLimitTest, DefaultLimitNeverRaises) {
  Parameters.output_limit = 1000000;
  for (int score : {-5, 0, 1, 64, 127, 1 << 20, 2147483647}) EXPECT_EQ(update(score), "");
  EXPECT_EQ(feature.min_score, 30);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[7], 2);
  EXPECT_EQ(counts[21], 1);
  EXPECT_EQ(counts[31], 1);
}

TEST_F(OutputLimitTest, ThirdCandidateOfAClassRaisesToItsTop) {
  Parameters.output_limit = 2;
  EXPECT_EQ(update(64), "");
  EXPECT_EQ(update(100), "");
  EXPECT_EQ(update(127), kRaised);
  EXPECT_EQ(feature.min_score, 127);
  EXPECT_EQ(update(90), "");  // the threshold is no longer below 127
  EXPECT_EQ(feature.min_score, 127);
  EXPECT_EQ(counts[7], 4);
}

TEST_F(OutputLimitTest, ClassBelowTheThresholdNeverRaises) {
  Parameters.output_limit = 2;
  feature.min_score = 200;
  // Class 7 passes the limit here, but its top, 127, lies below 200.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(update(100), "");
  EXPECT_EQ(feature.min_score, 200);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(update(-3), "");  // class 0 tops at 0
  EXPECT_EQ(feature.min_score, 200);
}

}  // namespace
