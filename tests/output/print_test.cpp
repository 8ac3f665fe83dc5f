/*
 * Checks what the list printer writes around and between entries: the header of each form, the
 * output limit, track lines and the E-value's search space. A test fills records, sets the display
 * mode and passes the linked list to printResults, then compares the complete captured text. The
 * list must be linked after the last record is added, because the links point into the vector and
 * growth may move its elements.
 */
#include <string>

#include "output/forms.h"
#include "output/print.h"
#include "output_fixture.h"

namespace {

const char* const kBlastHeader =
    "# Fields: Query id, Subject id, % identity, alignment length, mismatches, gap openings, "
    "q. start, q. end, s. start, s. end, e-value, bit score\n";
const char* const kLightHeader =
    "# q. start,\tq. end,\ts. start,\ts. end,\tq. length,\ts.length,\tf/r\tbit score\te-value\n";
const char* const kBedHeader =
    "# s. id,\ts. start,\ts. end,\tstrand,\tq. start,\tq. end,\tbit score\te-value\t%identity\n";

using PrintResults = OutputTest;

// Modes 0, 1 and 5 have no header, so an empty list leaves their stream empty. The stream is
// reopened for each mode because the captured text accumulates.
TEST_F(PrintResults, EmptyListWritesOnlyTheHeaderOfItsForm) {
  const struct {
    int mode;
    std::string expected;
  } cases[] = {{0, ""}, {1, ""}, {2, kBlastHeader}, {3, kLightHeader}, {4, kBedHeader}, {5, ""}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Parameters.display_mode = c.mode;
    printResults(nullptr);
    EXPECT_EQ(output(), c.expected) << "-d " << c.mode;
  }
}

// The list is not empty here; the limit suppresses its entry but not the header.
TEST_F(PrintResults, ZeroLimitKeepsTheHeaderOnly) {
  records = {record(99, 150, 9, 60, 3, 0)};
  Parameters.output_limit = 0;
  Parameters.display_mode = 3;
  printResults(link());
  EXPECT_EQ(output(), kLightHeader);
}

TEST_F(PrintResults, LimitWritesTheFirstEntriesInListOrder) {
  // The start position identifies each record: record i covers i + 1 to i + 20, so the output
  // shows which three were taken.
  for (int i = 0; i < 10; ++i) records.push_back(record(i, i + 20, 0, 20, 3, 0));
  Parameters.output_limit = 3;
  Parameters.display_mode = 0;
  printResults(link());
  EXPECT_EQ(output(),
            "*(1-20)(1-20) Ev: 300 s: 20/20 f\n"
            "*(2-21)(1-20) Ev: 300 s: 20/20 f\n"
            "*(3-22)(1-20) Ev: 300 s: 20/20 f\n");
}

// This form writes a reverse match from its high end down: 1000 - 99 = 901 to 1000 - 150 + 1 =
// 851. The second file's range keeps its order.
TEST_F(PrintResults, PositionsFormOnBothStrands) {
  records = {record(99, 150, 9, 60, 3, 0), record(99, 150, 9, 60, 3, 1)};
  Parameters.display_mode = 0;
  printResults(link());
  EXPECT_EQ(output(),
            "*(100-150)(10-60) Ev: 300 s: 51/51 f\n"
            "*(901-851)(10-60) Ev: 300 s: 51/51 r\n");
}

// Here the reverse range ascends and the f/r column alone tells the strand. The bit score is 3 *
// log2(10) = 9.96578.
TEST_F(PrintResults, LightFormOnBothStrands) {
  records = {record(99, 150, 9, 60, 3, 0), record(99, 150, 9, 60, 3, 1)};
  Parameters.display_mode = 3;
  printResults(link());
  EXPECT_EQ(output(), std::string(kLightHeader) +
                          "100\t150\t10\t60\t51\t51\tf\t9.96578\t300\n"
                          "851\t901\t10\t60\t51\t51\tr\t9.96578\t300\n");
}

TEST_F(PrintResults, SearchSpaceFollowsTheRecordSelection) {
  // Score 2: m * n / 100 with m the whole first file (1500) or record q1 (1000).
  records = {record(0, 10, 0, 10, 2, 0)};
  Parameters.display_mode = 0;
  printResults(link());
  // The selection counts records from 1, with 0 meaning all, while chunk1 in a record counts from
  // 0. The second call appends to the same stream, and E falls from 1500 * 200 / 100 = 3000 to
  // 1000 * 200 / 100 = 2000.
  selected_chunk = 1;
  printResults(link());
  EXPECT_EQ(output(),
            "*(1-10)(1-10) Ev: 3000 s: 10/10 f\n"
            "*(1-10)(1-10) Ev: 2000 s: 10/10 f\n");
}

TEST_F(PrintResults, TrackLineWheneverTheFirstRecordChanges) {
  // The order q1, q1, q2, q1 shows that a record is compared with the one before it: q1 gets a
  // second track line when it returns. The q2 entry is reversed within its own 500 letters, 500 -
  // 10 = 490 to 500.
  records = {record(0, 10, 0, 10, 3, 0, 0), record(0, 10, 0, 10, 3, 0, 0),
             record(0, 10, 0, 10, 3, 1, 1), record(0, 10, 0, 10, 3, 0, 0)};
  Parameters.display_mode = 4;
  printResults(link());
  const std::string entry = "\t0\t10\t+\t0\t10\t9.97\t3e+02\t100.00\n";
  EXPECT_EQ(output(), std::string(kBedHeader) +
                          "track name=\"q1\" description=\"empty\"\n"
                          "q1" + entry + "q1" + entry +
                          "track name=\"q2\" description=\"empty\"\n"
                          "q2\t490\t500\t-\t0\t10\t9.97\t3e+02\t100.00\n"
                          "track name=\"q1\" description=\"empty\"\n"
                          "q1" + entry);
}

}  // namespace
