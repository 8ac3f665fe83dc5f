// Forms 1 and 5 over a real traceback of a hand-built alignment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/ma.h"
#include "core/config.h"
#include "output/forms.h"
#include "output/print.h"
#include "core/tuple.h"
#include "sequence/sequence_data.h"
#include "support/common_fixture.h"

namespace {

// Second record = first record with an extra A after its 20th letter; the
// first record's letters 7..13 are lower case and both hold an N (26 / 27).
const std::string kFirst = "GATTACAgcttgcaGTCCATGGACTTNGCA";
const std::string kSecond = "GATTACAGCTTGCAGTCCATAGGACTTNGCA";

using test_support::codes;
using test_support::describe;

// First file: "q0" (CCCCC) and "q1" (kFirst + CCCC, 34 letters); second file:
// "s0" (GGGGGGG) and "s1" (kSecond). The alignment covers q1 0..30 against
// s1 0..31 with the tuples 0..9/0..9 and 20..29/21..30.
class AlignmentForms : public ::testing::Test {
 public:
  // The vectors are fixture members because data_rev keeps a raw pointer into reverse_letters, so
  // the letters must live for the whole test.
  std::vector<unsigned char> first_letters, second_letters, reverse_letters;
  // Writable arrays rather than literals, since the name tables hold char pointers; two letters
  // and the terminator make 3.
  char n_q0[3] = "q0", n_q1[3] = "q1", n_s0[3] = "s0", n_s1[3] = "s1";
  char* first_names[2] = {n_q0, n_q1};
  char* second_names[2] = {n_s0, n_s1};
  // The second record starts right where the first ends, with no separator: 5 + 34 = 39 letters in
  // the first file and 7 + 31 = 38 in the second.
  int first_sizes[2] = {5, 34}, first_starts[2] = {0, 5};
  int second_sizes[2] = {7, 31}, second_starts[2] = {0, 7};
  tuple tuples[2];
  MA ma{};
  char* buffer = nullptr;
  size_t buffer_size = 0;

  void SetUp() override {
    test_support::default_scoring();
    Parameters.K = 1.0;
    // With K = 1 and Lambda = ln 10, E is m * n / 10^score. Here 39 * 38 / 1000 gives the expected
    // 1.482, and the bit score is 3 * log2(10) = 9.97.
    Parameters.Lambda = std::log(10.0);
    Parameters.output_limit = 1000000;
    selected_chunk = 0;
    second_letters = codes("GGGGGGG" + kSecond);
    seqdata[1] = describe(second_letters, 2, second_names, second_sizes, second_starts);
    tuples[0] = tuple{&tuples[1], 10, 0, 10};
    // The second tuple ends before letter 31 of s1, so it starts at 31 - 10 = 21 there and, one
    // diagonal off, at 21 - 1 = 20 in q1. The ten pairs and the extra A between the two tuples are
    // left to the traceback.
    tuples[1] = tuple{nullptr, 31, 1, 10};
    ma.tuples = &tuples[0];
    ma.left1 = 0;
    ma.right1 = 30;
    ma.left2 = 0;
    ma.right2 = 31;
    ma.score = 3;
    ma.chunk1 = 1;
    ma.chunk2 = 1;
    ma.gap_columns = 1;
    ma.gap_bases2 = 1;
    ma.gap_opens2 = 1;
    ma.entropy = 1.5f;
    output_file = open_memstream(&buffer, &buffer_size);
  }

  // Closing the stream updates buffer a last time, so the close has to come before the free.
  void TearDown() override {
    fclose(output_file);
    output_file = nullptr;
    free(buffer);
  }

  // The aligned letters on the strand of `reverse`, decoys on the other.
  void placeFirstRecord(int reverse) {
    // Both strings have 39 letters, as the record table requires. A form that read the wrong
    // strand would meet nothing but T and fail the comparison.
    std::string aligned = "CCCCC" + kFirst + "CCCC", decoy(39, 'T');
    first_letters = codes(reverse ? decoy : aligned);
    reverse_letters = codes(reverse ? aligned : decoy);
    seqdata[0] = describe(first_letters, 2, first_names, first_sizes, first_starts);
    // This pointer is taken after the assignment above, which may move the vector's storage.
    data_rev = reverse_letters.data();
    ma.reverse = static_cast<int8_t>(reverse);
  }

  // The stream updates buffer and buffer_size on a flush or close, so they may be stale until the
  // flush here. The result holds everything written since SetUp.
  std::vector<std::string> outputLines() {
    fflush(output_file);
    std::vector<std::string> lines;
    std::istringstream in(std::string(buffer, buffer_size));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// The 30 pair columns count once each: 7 lower-case repeat matches, 1 N, 22
// matches; the extra second-file letter is the one target insert.
TEST_F(AlignmentForms, PslLineWithBlocksCountsAndTrackLine) {
  placeFirstRecord(0);
  Parameters.display_mode = 5;
  ma.next = nullptr;
  printResults(&ma);
  std::vector<std::string> lines = outputLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "track name=\"q1\" description=\"empty\"");
  // The first block is 20 long although its tuple covers 10 letters, because the ten pairs after
  // it join without a gap. The second block then starts at 20 in q1 and 21 in s1.
  EXPECT_EQ(lines[1],
            "22\t0\t7\t1\t0\t0\t1\t1\t+\tq1\t34\t0\t30\ts1\t31\t0\t31\t2\t20,10,\t0,20,\t0,21,");
}

TEST_F(AlignmentForms, PslLineOnTheReverseStrandReadsTheReverseLetters) {
  placeFirstRecord(1);
  // The entry printer is called directly, so no track line comes first. The query range is counted
  // on the forward strand: 34 - 30 = 4 to 34 - 0 = 34.
  printEntryPsl(&ma, computeEntryValues(&ma));
  std::vector<std::string> lines = outputLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "22\t0\t7\t1\t0\t0\t1\t1\t-\tq1\t34\t4\t34\ts1\t31\t0\t31\t2\t20,10,\t0,20,\t0,21,");
}

TEST_F(AlignmentForms, FullEntryHeaderAndAlignmentTextOnBothStrands) {
  const struct {
    int reverse;
    const char* positions;
  } cases[] = {{0, "*(1-30)(1-31) Ev: 1.482 s: 30/31 f"}, {1, "*(34-5)(1-31) Ev: 1.482 s: 30/31 r"}};
  for (const auto& c : cases) {
    // Each case needs an empty stream, so the fixture is closed and set up again by hand. The
    // order matters: SetUp overwrites the stream and buffer pointers that TearDown releases.
    TearDown();
    SetUp();
    placeFirstRecord(c.reverse);
    printEntryFull(&ma, computeEntryValues(&ma));
    std::vector<std::string> lines = outputLines();
    ASSERT_EQ(lines.size(), 11u) << c.reverse;
    EXPECT_EQ(lines[0], c.positions);
    EXPECT_EQ(lines[1], "* \"q1\" (34 bp) / \"s1\" (31 bp)");
    EXPECT_EQ(lines[2], "* score = 3 : bitscore = 9.97");
    EXPECT_EQ(lines[3], "* mutations per triplet 0, 0, 0 (1.00e+00) | ts : 0 tv : 0 | entropy : 1.5");
    EXPECT_EQ(lines[4], "");
    // Letter case survives in the printed text, yet the bars below also mark lower-case letters
    // and the N pair as matches. The one blank in the bars is the gap column.
    EXPECT_EQ(lines[6], "GATTACAgcttgcaGTCCAT-GGACTTNGCA");
    EXPECT_EQ(lines[7], "|||||||||||||||||||| ||||||||||");
    EXPECT_EQ(lines[8], kSecond);
    EXPECT_EQ(lines[10], "");
  }
}

TEST_F(AlignmentForms, FullEntryPrintsMutationStatistics) {
  placeFirstRecord(0);
  // The printed counts come from these fields and not from the letters, which hold no mismatch at
  // all.
  ma.mismatch_codon1[0] = 2;
  ma.mismatch_codon1[2] = 1;
  ma.transitions = 2;
  ma.transversions = 1;
  ma.entropy = 5.25f;
  printEntryFull(&ma, computeEntryValues(&ma));
  std::vector<std::string> lines = outputLines();
  ASSERT_GE(lines.size(), 4u);
  // 3! / (2! 1! 3^3) = 1/9
  EXPECT_EQ(lines[3], "* mutations per triplet 2, 0, 1 (1.11e-01) | ts : 2 tv : 1 | entropy : 5.25");
}

}  // namespace
