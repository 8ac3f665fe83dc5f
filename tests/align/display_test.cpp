#include "align/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sequence/sequence_data.h"
#include "traceback_fixture.h"

namespace {

using traceback_fixture::codes;
using traceback_fixture::HandAlignment;
using traceback_fixture::ResultCapture;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string repeat_acgt(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s.push_back("ACGT"[i % 4]);
  return s;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    traceback_fixture::default_scoring();
    seqdata[0].chunksize = chunksize;
  }
  void TearDown() override { seqdata[0].chunksize = nullptr; }

  // Prints ma over the letters of a (first) and b (second).
  std::vector<std::string> show(const std::string& a, const std::string& b) {
    std::vector<unsigned char> s1 = codes(a), s2 = codes(b);
    ResultCapture capture;
    testing::internal::CaptureStderr();
    display_alignment_SG_MA(s1.data(), s2.data(), &al.ma);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    return split_lines(capture.text());
  }

  // One record against itself, ungapped, from 0-based position `from`.
  std::vector<std::string> self(int from, int columns) {
    std::string record = repeat_acgt(from + columns + 5);
    traceback_fixture::build(&al, from, from, from + columns, from + columns,
                             {{from, from, columns}});
    return show(record, record);
  }

  int chunksize[1] = {40};
  HandAlignment al;
};

TEST_F(DisplayTest, LabelsNeverRunPastTheBlock) {
  struct Case {
    int from, columns;
    const char* labels;
  } cases[] = {
      {0, 12, "         |10"}, {0, 11, "        "}, {0, 10, "        "},
      {0, 9, "         "},     {9, 3, "|10"},      {9, 2, ""},
      {8, 3, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = self(c.from, c.columns);
    ASSERT_EQ(lines.size(), 6u) << c.from << " " << c.columns;
    EXPECT_EQ(lines[0], c.labels) << c.from << " " << c.columns;
    EXPECT_EQ(lines[4], c.labels) << c.from << " " << c.columns;
    EXPECT_EQ(lines[1], repeat_acgt(c.from + c.columns).substr(c.from));
    EXPECT_EQ(lines[2], std::string(c.columns, '|'));
    EXPECT_EQ(lines[5], "");
  }
}

TEST_F(DisplayTest, BlockHoldsEightyColumns) {
  std::vector<std::string> lines = self(0, 81);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[1].size(), 80u);
  EXPECT_EQ(lines[3].size(), 80u);
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[7], "A");
  EXPECT_EQ(lines[6], " ");
  EXPECT_EQ(lines[11], "");
  // |80 at column 79 would not fit: the last label is |70.
  EXPECT_EQ(lines[0].size(), 80u);
  EXPECT_EQ(lines[0].substr(69), "|70" + std::string(8, ' '));
}

TEST_F(DisplayTest, FourDigitLabelsEveryTenColumns) {
  std::vector<std::string> lines = self(985, 65);
  ASSERT_EQ(lines.size(), 6u);
  std::string expected = "    |990";
  for (int value = 1000; value <= 1040; value += 10)
    expected += std::string(10 - std::to_string(value - 10).size() - 1, ' ') + "|" +
                std::to_string(value);
  // |1050 at the last column runs past the block: the space before it goes.
  expected += std::string(9 - 5, ' ');
  EXPECT_EQ(lines[0], expected);
  EXPECT_EQ(lines[0].find("|1000"), 14u);
  EXPECT_EQ(lines[0].find("|1040"), 54u);
}

TEST_F(DisplayTest, ReverseStrandCountsTheFirstLabelsDown) {
  std::string record = repeat_acgt(40);
  al.tuples.clear();
  traceback_fixture::build(&al, 0, 0, 40, 40, {{0, 0, 40}});
  al.ma.reverse = 1;
  al.ma.chunk1 = 0;
  std::vector<std::string> lines = show(record, record);
  ASSERT_EQ(lines.size(), 6u);
  const std::string seven(7, ' ');
  EXPECT_EQ(lines[0], "|40" + seven + "|30" + seven + "|20" + seven + "|10" + seven);
  // |40 at the last column runs past the block: it goes with the one space
  // before it.
  EXPECT_EQ(lines[4], "         |10" + seven + "|20" + seven + "|30" + std::string(6, ' '));
}

TEST_F(DisplayTest, GapColumnsAndSymbols) {
  // A over G (transition), A over C (transversion), a over A, U over T, then
  // a second-sequence G facing a gap between the tuples.
  traceback_fixture::build(&al, 0, 0, 8, 9, {{0, 0, 6}, {6, 7, 2}});
  std::vector<std::string> lines = show("AAaUACGT", "GCATACGGT");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "AAaUAC-GT");
  EXPECT_EQ(lines[2], ":.|||| ||");
  EXPECT_EQ(lines[3], "GCATACGGT");
}

TEST_F(DisplayTest, GapColumnLeavesItsOwnLabelPlaceBlank) {
  // Second-sequence letters 10..12 (labels up to 13) face gaps: the first
  // label line keeps a space there while the second shows |10.
  const std::string a = repeat_acgt(9) + "TTTTTT";
  const std::string b = repeat_acgt(9) + "GGG" + "TTTTTT";
  traceback_fixture::build(&al, 0, 0, 15, 18, {{0, 0, 9}, {9, 12, 6}});
  std::vector<std::string> lines = show(a, b);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], repeat_acgt(9) + "---TTTTTT");
  EXPECT_EQ(lines[2], std::string(9, '|') + "   " + std::string(6, '|'));
  EXPECT_EQ(lines[4].substr(9, 3), "|10");
  EXPECT_EQ(lines[0], "            |10   ");
}

TEST(DecimalDigits, CountsDigitsAndSign) {
  EXPECT_EQ(decimal_digits(0), 1);
  EXPECT_EQ(decimal_digits(9), 1);
  EXPECT_EQ(decimal_digits(10), 2);
  EXPECT_EQ(decimal_digits(1050), 4);
  EXPECT_EQ(decimal_digits(-7), 2);
  EXPECT_EQ(decimal_digits(2147483647), 10);
  EXPECT_EQ(decimal_digits(-2147483647 - 1), 11);
}

}  // namespace
