// Runs of the real binary through the driver: record selection errors,
// progress messages, strands, the output file and the report blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

// The default scores given whole, so that no composition adjustment applies.
const std::vector<std::string> FULL_MATRIX = {"-C", "5,-4,-3,-4,-4,5,-4,-3,-3,-4,5,-4,-4,-3,-4,5"};
// Three levels up from tests/e2e/data is the source directory, which holds the examples.
const std::string DWV = "@DATA@/../../../examples/dwv.fa";
const std::string VDV = "@DATA@/../../../examples/vdv1.fa";
// The three steps as one unbroken block: other output written between them would keep it from
// matching.
const std::string PROGRESS =
    "\n\n grouping   ....  finished\n filtering   ...  finished\n sorting   .....  finished\n";
const std::string ALL_RECORDS_WARNING =
    "* Warning : \"the -S 0 parameter enumerates all the first file chunks, indexing one at a "
    "time : it can be slow !!\" \n";

// `first` is taken by value, so the shared constants passed in stay as they are.
std::vector<std::string> with(std::vector<std::string> first, const std::vector<std::string>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// The usage screen shows the current value of an option as its default, so after -S 2 the expected
// text reads "default 2". Called without arguments it returns the stored screen unchanged.
std::string usage_screen(const std::string& from = "", const std::string& to = "") {
  std::string screen = read_file(data_directory() + "/usage.txt");
  return from.empty() ? screen : replace_once(screen, from, to);
}

// The search goes on one character after each match, so overlapping occurrences count too: "aa"
// occurs twice in "aaa".
int count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
  return n;
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts; start then moves past the end of the text and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    start = end + 1;
  }
  return found;
}

void write_text(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  // A failed ASSERT leaves only this helper, not the test that called it, and it needs a function
  // returning void.
  ASSERT_NE(file, nullptr);
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

TEST(DriverRun, SelectedRecordMustExist) {
  ScratchDirectory scratch;
  RunResult run = run_moxil(with(FULL_MATRIX, {"-S", "2", "@DATA@/one.fa"}), scratch.path());
  EXPECT_EQ(run.err, "** ERROR:\n  selected fastachunk does not exist in\"" + data_directory() +
                         "/one.fa\" file , please check your -S parameter\n" +
                         usage_screen("multi-fasta file (default 0)", "multi-fasta file (default 2)"));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
}

TEST(DriverRun, RecordShorterThanTheSeedsEndsTheRun) {
  ScratchDirectory scratch;
  const std::string error =
      "** ERROR:\n  selected query chunk \"short.fa\" is too small to be indexed, please change "
      "the seed with the -p ##-# parameter\n";
  // Eleven letters: too few for the default seeds, but enough for the pattern ##-#, which spans
  // four positions.
  write_text(scratch.path() + "/short.fa", ">short\nACGTTGCAAGC\n");
  RunResult all = run_moxil(with(FULL_MATRIX, {"short.fa"}), scratch.path());
  // Without -S the warning about searching all records comes before the error; with -S 1, below,
  // the error comes first.
  EXPECT_EQ(all.err, ALL_RECORDS_WARNING + error + usage_screen());
  EXPECT_EQ(all.status, 1);
  RunResult one = run_moxil(with(FULL_MATRIX, {"-S", "1", "short.fa"}), scratch.path());
  EXPECT_EQ(one.err, error + usage_screen("multi-fasta file (default 0)",
                                          "multi-fasta file (default 1)"));

  // A short second record ends the run after the first was searched, before any result.
  std::string first = read_file(data_directory() + "/three.fa");
  write_text(scratch.path() + "/short.fa", first + ">short\nACGTTGCAAGC\n");
  RunResult late = run_moxil(with(FULL_MATRIX, {"-d", "3", "short.fa"}), scratch.path());
  // Nothing may be printed even though the earlier records were already searched.
  EXPECT_EQ(late.out, "");
  EXPECT_EQ(late.status, 1);
  EXPECT_NE(late.err.find(error), std::string::npos);
  // A pattern short enough for the record lets the run go on.
  RunResult seeded =
      run_moxil(with(FULL_MATRIX, {"-d", "3", "-p", "##-#", "short.fa"}), scratch.path());
  EXPECT_EQ(seeded.status, 0);
}

TEST(DriverRun, ProgressStepsAreWrittenOnceWithOneRecordSelected) {
  ScratchDirectory scratch;
  for (const char* strands : {"0", "1", "2"}) {
    RunResult run = run_moxil({"-S", "1", "-r", strands, "-d", "3", DWV, VDV}, scratch.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(count(run.err, PROGRESS), 1) << "-r " << strands;
    // Counted apart from the whole block, so that a step repeated on its own, outside a complete
    // block, is noticed as well.
    EXPECT_EQ(count(run.err, " grouping   ....  "), 1) << "-r " << strands;
    EXPECT_EQ(count(run.err, ALL_RECORDS_WARNING), 0);
  }
  RunResult all = run_moxil({"-d", "3", "@DATA@/three.fa"}, scratch.path());
  EXPECT_EQ(all.status, 0);
  // Without -S the steps are not reported at all, while the warning appears once for the whole run
  // and not once per record.
  EXPECT_EQ(count(all.err, " grouping   ....  "), 0);
  EXPECT_EQ(count(all.err, " filtering   ...  "), 0);
  EXPECT_EQ(count(all.err, ALL_RECORDS_WARNING), 1);
}

TEST(DriverRun, ReportBlocksAndUnusedStrand) {
  ScratchDirectory scratch;
  RunResult forward = run_moxil({"-r", "0", "-d", "3", DWV, VDV}, scratch.path());
  ASSERT_EQ(forward.status, 0);
  std::vector<std::string> counters = lines_starting(forward.err, "  # ");
  ASSERT_EQ(counters.size(), 16u);  // two blocks of eight counters with -S 0
  for (const std::string& line : counters)
    EXPECT_NE(line.find("r:        0   total:"), std::string::npos) << line;
  // Exactly one of the two blocks has a forward count of zero. The other one found alignments, so
  // the zeros on the reverse side do not come from an empty run.
  EXPECT_EQ(lines_starting(forward.err, "  # align. detected  =   f:        0").size(), 1u);

  RunResult reverse = run_moxil({"-r", "1", "-S", "1", "-d", "3", DWV, VDV}, scratch.path());
  ASSERT_EQ(reverse.status, 0);
  counters = lines_starting(reverse.err, "  # ");
  ASSERT_EQ(counters.size(), 8u);  // one block with -S 1
  for (const std::string& line : counters)
    EXPECT_NE(line.find("=   f:        0   r:"), std::string::npos) << line;
}

TEST(DriverRun, GivenLambdaAndKAreUsed) {
  ScratchDirectory scratch;
  RunResult run = run_moxil({"-L", "0.2,0.05", "-d", "3", DWV, VDV}, scratch.path());
  ASSERT_EQ(run.status, 0);
  // Both values must come back in the report as they were given, not as computed from the scores.
  EXPECT_NE(run.err.find("  lambda = 0.2\n  K      = 0.05\n"), std::string::npos);
}

TEST(DriverRun, ResultsGoToTheOutputFileAndDoNotDependOnThreadTiming) {
  ScratchDirectory scratch;
  RunResult plain = run_moxil({"-d", "3", "@DATA@/three.fa", VDV}, scratch.path());
  ASSERT_EQ(plain.status, 0);
  // More than one line of results, so that the comparisons below do not hold merely because both
  // sides are empty.
  EXPECT_GT(count(plain.out, "\n"), 1);
  for (int repeat = 0; repeat < 3; repeat++) {
    RunResult again = run_moxil({"-d", "3", "@DATA@/three.fa", VDV}, scratch.path());
    EXPECT_EQ(again.out, plain.out);
    // CPU and real times differ from run to run; everything else in the report must be identical.
    EXPECT_EQ(mask_timing(again.err), mask_timing(plain.err));
  }
  RunResult to_file =
      run_moxil({"-o", "results.txt", "-d", "3", "@DATA@/three.fa", VDV}, scratch.path());
  ASSERT_EQ(to_file.status, 0);
  // With -o the results move to the file as a whole: nothing is left on standard output, and the
  // report stays the same.
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(read_file(scratch.path() + "/results.txt"), plain.out);
  EXPECT_EQ(mask_timing(to_file.err), mask_timing(plain.err));
}

}  // namespace
