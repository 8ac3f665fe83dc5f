/*
 * Checks the text of the run report: the parameter section, with input files, seeds, costs and
 * rates, and the statistics section, with counters and times per strand. The fixture fills the
 * program's globals with known values, a test changes a few of them or of the counters, and the
 * report is written to a memory stream and compared. Several globals point into the fixture, so
 * their former values are saved first and put back at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/feature.h"
#include "core/config.h"
#include "output/report.h"
#include "sequence/sequence_data.h"
#include "support/common_fixture.h"

namespace {

// Holds the storage behind the pointer tables that the report functions take, so a test can change
// a frequency, a matrix cell or a counter in place and see it in the next report.
class RunReport : public ::testing::Test {
 protected:
  char name_q1[3] = "q1", name_q2[3] = "q2", name_s1[3] = "s1";
  char* first_names[2] = {name_q1, name_q2};
  char* second_names[1] = {name_s1};
  int first_sizes[2] = {1000, 500}, first_starts[2] = {0, 1000};
  int second_sizes[1] = {200}, second_starts[1] = {0};
  // One row per file in the order A, C, G, T. GC is the sum of the two middle values: 50 % for the
  // first file and 40 % for the second.
  double frequency_rows[2][4] = {{0.25, 0.25, 0.25, 0.25}, {0.3, 0.2, 0.2, 0.3}};
  double* frequencies[2] = {frequency_rows[0], frequency_rows[1]};
  int matrix_rows[32][32] = {};
  // The program's matrix type is a table of row pointers, so the rows above need this second
  // array, filled in SetUp.
  int* matrix[32];
  // The array sizes leave room for the terminator: 12 and 15 pattern characters, the same numbers
  // that span receives.
  char seed0[13] = "###-#@-##@##", seed1[16] = "###--#-#--#-###";
  // Contexts 0 and 1 are the forward and reverse strand of the first statistics block, 2 and 3
  // those of the second.
  Feature contexts_storage[4] = {};
  Feature* contexts[4];
  SubstitutionMatrix saved_matrix = nullptr;
  char* saved_motifs[2] = {nullptr, nullptr};

  // Without this the matrix and seed globals would point into a destroyed fixture when the next
  // test runs.
  void TearDown() override {
    substitution_matrix = saved_matrix;
    gp_motif[0] = saved_motifs[0];
    gp_motif[1] = saved_motifs[1];
  }

  void SetUp() override {
    // The saving has to come before the assignments below, or TearDown would restore the fixture's
    // own pointers.
    saved_matrix = substitution_matrix;
    saved_motifs[0] = gp_motif[0];
    saved_motifs[1] = gp_motif[1];
    // Starting from an empty value clears fields that an earlier test may have set and this one
    // does not.
    seqdata[0] = SequenceData{};
    seqdata[0].size = 1500;
    seqdata[0].nbchunks = 2;
    seqdata[0].chunkname = first_names;
    seqdata[0].chunksize = first_sizes;
    seqdata[0].chunkstart = first_starts;
    seqdata[1] = SequenceData{};
    seqdata[1].size = 200;
    seqdata[1].nbchunks = 1;
    seqdata[1].chunkname = second_names;
    seqdata[1].chunksize = second_sizes;
    seqdata[1].chunkstart = second_starts;
    filename[0] = "first.fa";
    filename[1] = "second.fa";
    nbfiles = 2;
    selected_chunk = 0;
    // Rows and columns follow the letter codes A, C, G, T. A match scores 5, the transitions A-G
    // and C-T score -3, and the other pairs -4.
    const int acgt[4][4] = {{5, -4, -3, -4}, {-4, 5, -4, -3}, {-3, -4, 5, -4}, {-4, -3, -4, 5}};
    for (int i = 0; i < 32; ++i) matrix[i] = matrix_rows[i];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) matrix_rows[i][j] = acgt[i][j];
    substitution_matrix = matrix;
    gp_motif[0] = seed0;
    gp_motif[1] = seed1;
    // Both patterns weigh 18 bits when # counts two and @ one: 8 * 2 + 2 * 1 for the first, 9 * 2
    // for the second.
    bitweight[0] = 18;
    bitweight[1] = 18;
    span[0] = 12;
    span[1] = 15;
    nbseeds = 2;
    test_support::default_costs();
    Parameters.xdrop = 25;
    Parameters.mutation_pct = 25;
    Parameters.indel_pct = 8;
    Parameters.alpha_pct = 5;
    Parameters.Lambda = 0.17758;
    Parameters.K = 0.16214;
    Parameters.hit_criterion = 2;
    rho = 37;
    delta = 4;
    for (int i = 0; i < 4; ++i) contexts[i] = &contexts_storage[i];
  }

  // Reads the globals at the time of the call, so a test makes its changes first.
  std::string parameters() {
    return capture([&](FILE* out) { printParametersTo(out, frequencies); });
  }
  std::string statistics(int seconds) {
    return capture([&](FILE* out) { printStatisticsTo(out, contexts, seconds); });
  }
  // Runs a writer on a memory stream and returns its text. Closing the stream makes the buffer and
  // its size final, and the copy is taken before the buffer is freed.
  template <class F>
  static std::string capture(F write) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    write(out);
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
  }
};

// Matrix cells are padded to two characters, so a positive digit has a space where the others have
// their minus sign.
const char* const kParameterLines =
    "* Parameters\n"
    "  seed[0]: pattern = \"###-#@-##@##\", weight = 18 bits, span = 12 bases\n"
    "  seed[1]: pattern = \"###--#-#--#-###\", weight = 18 bits, span = 15 bases\n"
    " original substitution costs (match,mismatch,transition,other) = 5,-4,-3,-4\n"
    "\t 5,-4,-3,-4\n"
    "\t-4, 5,-4,-3\n"
    "\t-3,-4, 5,-4\n"
    "\t-4,-3,-4, 5\n"
    "  gap costs (open,extend) = -16,-4\n"
    "  x-drop cost = 25\n"
    "  mutation rate = 25%\n"
    "  indels rate = 8%\n"
    "  tolerance  = 5%\n";

const char* const kRule =
    "\n-------------------------------------------------------------------------------\n";

TEST_F(RunReport, ParametersOfTwoFilesAllRecords) {
  EXPECT_EQ(parameters(),
            std::string(kRule) +
                "  first DNA file : \"first.fa\", 2 chunk(s), (overall size : 1500 bp, GC: "
                "50.00%)\n"
                "  second DNA file : \"second.fa\"  1 chunk(s), (overall size : 200 bp,  GC: "
                "40.00%)\n\n" +
                kParameterLines);
}

TEST_F(RunReport, ParametersOfOneFileWithASelectedRecord) {
  nbfiles = 1;
  // Selections count from 1, so 2 picks the second record and the size shown is its 500 letters.
  // The GC share still comes from the row of the whole file.
  selected_chunk = 2;
  frequency_rows[0][1] = 0.1;  // GC of the whole first file: 35 %
  matrix_rows[0][0] = 12;
  matrix_rows[3][2] = -16;
  std::string text = parameters();
  // Just the part before the parameter heading is compared, because the changed matrix cells alter
  // the later text.
  EXPECT_EQ(text.substr(0, text.find("* Parameters")),
            std::string(kRule) +
                "  DNA file : \"first.fa\", 2 chunk(s), selected chunk: 2 (size : 500 bp, GC: "
                "35.00%)\n");
  // The first index is the row, so cell [3][2] appears third in the last line. A three-character
  // value such as -16 widens its column instead of being cut. The trailing gap text proves that
  // the matrix ends after four rows.
  EXPECT_NE(text.find("\t12,-4,-3,-4\n\t-4, 5,-4,-3\n\t-3,-4, 5,-4\n\t-4,-3,-16, 5\n  gap"),
            std::string::npos);
}

const char* const kStatisticsHead =
    "* Statistical parameters\n"
    "  lambda = 0.17758\n"
    "  K      = 0.16214\n"
    "  rho    = 37\n"
    "  delta  = 4\n";

// The expected text of two strands without any work. The shares must come out as 0 % although the
// total time is zero too.
const char* const kZeroBlock =
    "  ----\n"
    "  # keys removed     =   f:        0   r:        0   total:        0 \n"
    "  -\n"
    "  # single hit       =   f:        0   r:        0   total:        0 \n"
    "  # chains built     =   f:        0   r:        0   total:        0 \n"
    "  # align. tested    =   f:        0   r:        0   total:        0 \n"
    "  # align. detected  =   f:        0   r:        0   total:        0 \n"
    "  -\n"
    "  # grouping tests   =   f:        0   r:        0   total:        0 \n"
    "  # align. linked    =   f:        0   r:        0   total:        0 \n"
    "  # align. postpros  =   f:        0   r:        0   total:        0 \n"
    "  ----\n"
    "  pre-proc. cpu-time =   f:    0.00s   r:    0.00s   total:    0.00s [0%]\n"
    "  chain.    cpu-time =   f:    0.00s   r:    0.00s   total:    0.00s [0%]\n"
    "  align.    cpu-time =   f:    0.00s   r:    0.00s   total:    0.00s [0%]\n"
    "  post-pro. cpu-time =   f:    0.00s   r:    0.00s   total:    0.00s [0%]\n";

// With no record selected the report has two blocks. Values go into the first pair of contexts
// alone, so the second block must equal the all-zero text.
TEST_F(RunReport, AllRecordsGiveTwoBlocksTheIdleOneAllZero) {
  Feature& f = contexts_storage[0];
  Feature& r = contexts_storage[1];
  f.counters.nb_keys_removed = 12;
  r.counters.nb_keys_removed = 3;
  f.counters.nb_single_hit = 123456789;
  // The sum with the forward count is 2223456789, above the largest signed 32-bit value of
  // 2147483647, though both parts fit.
  r.counters.nb_single_hit = 2100000000;
  f.counters.nb_chains_built = 7;
  r.counters.nb_align_tested = 9;
  f.counters.nb_align_detected = 1;
  r.counters.nb_grouping_tests = 4;
  f.counters.nb_align_linked = 2;
  r.counters.nb_align_postpros = 5;
  // Times are in microseconds. All of them add up to 5.004999 s, so 2 s is a share of 39.96 %,
  // printed as 39 because the percentage is cut and not rounded.
  f.cpu.preproc = 1500000;
  r.cpu.preproc = 500000;
  f.cpu.chain = 1000000;
  r.cpu.chain = 1000000;
  f.cpu.postproc = 1000000;
  // Just under half a hundredth of a second, so it prints as 0.00s and leaves the total at 1.00s.
  r.cpu.postproc = 4999;
  EXPECT_EQ(statistics(17),
            std::string(kStatisticsHead) +
                "  ----\n"
                "  # keys removed     =   f:       12   r:        3   total:       15 \n"
                "  -\n"
                "  # single hit       =   f:123456789   r:2100000000   total:2223456789 \n"
                "  # chains built     =   f:        7   r:        0   total:        7 \n"
                "  # align. tested    =   f:        0   r:        9   total:        9 \n"
                "  # align. detected  =   f:        1   r:        0   total:        1 \n"
                "  -\n"
                "  # grouping tests   =   f:        0   r:        4   total:        4 \n"
                "  # align. linked    =   f:        2   r:        0   total:        2 \n"
                "  # align. postpros  =   f:        0   r:        5   total:        5 \n"
                "  ----\n"
                "  pre-proc. cpu-time =   f:    1.50s   r:    0.50s   total:    2.00s [39%]\n"
                "  chain.    cpu-time =   f:    1.00s   r:    1.00s   total:    2.00s [39%]\n"
                "  align.    cpu-time =   f:    0.00s   r:    0.00s   total:    0.00s [0%]\n"
                "  post-pro. cpu-time =   f:    1.00s   r:    0.00s   total:    1.00s [20%]\n" +
                kZeroBlock + "     real-time spent = 17s\n");
}

// Counters pass 2^31 on repeats and large genomes: the same widths, wider values.
TEST_F(RunReport, CountersPastTheSignedThirtyTwoBitRange) {
  // One selected record keeps the report to a single block, and the lines are then searched for
  // one by one.
  selected_chunk = 1;
  StrandCounters& f = contexts_storage[0].counters;
  StrandCounters& r = contexts_storage[1].counters;
  f.nb_single_hit = INT32_MAX;
  // The addition is done on the field, in its wider type; INT32_MAX + 1 written as one int
  // expression would overflow.
  f.nb_single_hit += 1;  // as the scan counts a hit
  r.nb_single_hit = 4000000000;
  // Twice this value is 4294967294, which still fits 32 unsigned bits. The single hits above sum
  // to 6147483648 and do not.
  f.nb_keys_removed = INT32_MAX;
  r.nb_keys_removed = INT32_MAX;
  // Eleven digits exceed the nine-character column, so the line grows and no digit is lost.
  f.nb_align_postpros = 99999999999;
  std::string text = statistics(0);
  EXPECT_NE(text.find("  # keys removed     =   f:2147483647   r:2147483647   total:4294967294 \n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  # single hit       =   f:2147483648   r:4000000000   total:6147483648 \n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  # align. postpros  =   f:99999999999   r:        0   total:99999999999 \n"),
            std::string::npos)
      << text;
}

// The contexts stay untouched, so this shows the smallest complete statistics report.
TEST_F(RunReport, SelectedRecordGivesOneBlock) {
  selected_chunk = 1;
  EXPECT_EQ(statistics(0), std::string(kStatisticsHead) + kZeroBlock + "     real-time spent = 0s\n");
}

TEST_F(RunReport, SingleHitCriterionAddsItsLinesAndLabel) {
  selected_chunk = 1;
  // Criterion 1 adds the two lines for tests and extensions right after the single hits and
  // changes the label of the chain time. The expected text spans the neighbouring lines to fix
  // that position.
  Parameters.hit_criterion = 1;
  contexts_storage[0].counters.nb_single_hit_tests = 8;
  contexts_storage[1].counters.nb_single_hit_ext = 6;
  // 250000 microseconds print as 0.25s. This is the only time set in the report.
  contexts_storage[1].cpu.chain = 250000;
  std::string text = statistics(3);
  EXPECT_NE(text.find("  # single hit       =   f:        0   r:        0   total:        0 \n"
                      "  # single hit tests =   f:        8   r:        0   total:        8 \n"
                      "  # single hit ext.s =   f:        0   r:        6   total:        6 \n"
                      "  # chains built     ="),
            std::string::npos)
      << text;
  // All the time in one line: the guard in the divisor keeps the share below 100.
  EXPECT_NE(text.find("  ch./hit.  cpu-time =   f:    0.00s   r:    0.25s   total:    0.25s [99%]\n"),
            std::string::npos)
      << text;
}

}  // namespace
