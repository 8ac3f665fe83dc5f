#include "align/psl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "traceback_fixture.h"

namespace {

using traceback_fixture::codes;
using traceback_fixture::HandAlignment;
using traceback_fixture::ResultCapture;

class PslTest : public ::testing::Test {
 protected:
  void SetUp() override { traceback_fixture::default_scoring(); }

  // The four fields as the PSL line prints them: count, sizes, starts 1, starts 2.
  std::vector<std::string> fields(const std::string& a, const std::string& b) {
    std::vector<unsigned char> s1 = codes(a), s2 = codes(b);
    ResultCapture capture;
    std::vector<std::string> out;
    testing::internal::CaptureStderr();
    for (int kind : {PSL_BLOCK_COUNT, PSL_BLOCK_SIZES, PSL_FIRST_STARTS, PSL_SECOND_STARTS}) {
      EXPECT_EQ(alignment_SG_PSL_MA(s1.data(), s2.data(), 0, &al.ma, kind), 0);
      out.push_back(capture.text());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    return out;
  }

  HandAlignment al;
};

using Fields = std::vector<std::string>;

TEST_F(PslTest, UngappedAlignmentIsOneBlock) {
  traceback_fixture::build(&al, 3, 5, 10, 12, {{3, 5, 7}});
  EXPECT_EQ(fields("GGGACGTACGG", "TTTTTACGTACGT"), (Fields{"1", "7,", "3,", "5,"}));
}

TEST_F(PslTest, SecondBlockStartsWithTheTupleAfterTheGap) {
  const std::string first = "GATTACAGCTTGCAGTCCATGGACTTAGCA";
  const std::string second = first.substr(0, 20) + "A" + first.substr(20);
  traceback_fixture::build(&al, 0, 0, 30, 31, {{0, 0, 10}, {20, 21, 10}});
  EXPECT_EQ(fields(first, second), (Fields{"2", "20,10,", "0,20,", "0,21,"}));
}

TEST_F(PslTest, BlocksOfEveryStretchKind) {
  // Left end stretch ACG-T over ACGGT, tuple CCCAC, a first-sequence G facing
  // a gap, tuple GGAGG, right end stretch CT-AAG over CTAAAG.
  const std::string a = std::string("ACGT") + "CCCAC" + "G" + "GGAGG" + "CTAAG";
  const std::string b = std::string("ACGGT") + "CCCAC" + "GGAGG" + "CTAAAG";
  traceback_fixture::build(&al, 0, 0, 20, 21, {{4, 5, 5}, {10, 10, 5}});
  EXPECT_EQ(fields(a, b), (Fields{"4", "3,6,7,3,", "0,3,10,17,", "0,4,10,18,"}));
}

TEST_F(PslTest, EmptyTupleBetweenGapRunsEndsOneBlock) {
  // ACGT-- over AC--GT as two gap runs around an emptied tuple: still one
  // boundary, and the next block starts at the following pair.
  const std::string a = "AACCGGTT", b = "AACCTTGG";
  traceback_fixture::build(&al, 0, 0, 8, 8, {{0, 0, 4}, {6, 4, 0}, {6, 6, 2}});
  Fields f = fields(a, b);
  EXPECT_EQ(f[0], "2");
  EXPECT_EQ(f[1], "4,2,");
  EXPECT_EQ(f[2], "0,6,");
  EXPECT_EQ(f[3], "0,6,");
}

}  // namespace
