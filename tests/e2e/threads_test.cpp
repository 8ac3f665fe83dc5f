// --threads spreads the work over the cores but never changes what a run
// writes: one thread and eight give the same standard output and status,
// and the same messages (the progress dots aside). Cases that raise the
// score threshold through -O make the order of the parallel work matter.
// (The thread-checking build runs these too.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

const std::string LAMBDA = "@DATA@/lambda.fa";
const std::string PIG = "@DATA@/pseudopig.fa";  // three records
const std::string CAT = "@DATA@/pseudocat.fa";
const std::string THREE = "@DATA@/three.fa";      // three records
const std::string FRAGMENTS = "@FRAGMENTS@";      // written by the test
const std::string DWV_CUTS = "@DWVCUTS@";         // written by the test
const std::string VDV = "@DATA@/../../../examples/vdv1.fa";

struct ThreadCase {
  std::vector<std::string> arguments;
  bool one_strand;  // one strand: the messages keep their order
};

std::string case_name(const ThreadCase& c) {
  std::string name;
  for (const std::string& a : c.arguments) name += (name.empty() ? "" : " ") + a;
  return name;
}

void PrintTo(const ThreadCase& c, std::ostream* os) { *os << case_name(c); }

// Standard error without timings and progress dots; with both strands the
// two workers' messages interleave, so only the lines are compared.
std::string comparable_messages(const std::string& err, bool keep_order) {
  std::string text = mask_timing(err);
  text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
  if (keep_order) return text;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line + "\n";
  return sorted;
}

// The letters of a one-record file.
std::string letters_of(const std::string& path) {
  const std::string text = read_file(path);
  std::string letters;
  for (size_t i = text.find('\n') + 1; i < text.size(); i++)
    if (text[i] != '\n' && text[i] != '\r') letters += text[i];
  return letters;
}

std::string lambda_letters() { return letters_of(data_directory() + "/lambda.fa"); }

std::string reverse_complement(std::string piece) {
  std::reverse(piece.begin(), piece.end());
  for (char& c : piece) c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'C' ? 'G' : c == 'G' ? 'C' : c;
  return piece;
}

// Forty fragments of 150 to 600 letters cut from lambda, every 13th letter
// changed and every third fragment reverse-complemented: many records, each
// with a few alignments on either strand.
std::string write_fragments(const std::string& directory) {
  const std::string letters = lambda_letters();
  const std::string path = directory + "/fragments.fa";
  FILE* file = std::fopen(path.c_str(), "w");
  for (int k = 0; k < 40; k++) {
    const size_t start = (static_cast<size_t>(k) * 1187) % (letters.size() - 700);
    std::string piece = letters.substr(start, 150 + (k * 37) % 451);
    for (size_t i = 6; i < piece.size(); i += 13) piece[i] = piece[i] == 'A' ? 'C' : 'A';
    if (k % 3 == 2) piece = reverse_complement(piece);
    std::fprintf(file, ">fragment%d\n%s\n", k, piece.c_str());
  }
  std::fclose(file);
  return path;
}

// Forty-eight pieces of 40 to 900 letters cut from dwv, with letters
// changed, inserted and deleted, every fourth one reverse-complemented and
// two repeated: short records of a related virus that go into batches, each
// with a few alignments against vdv1.
std::string write_dwv_cuts(const std::string& directory) {
  const std::string letters = letters_of(data_directory() + "/../../../examples/dwv.fa");
  const std::string path = directory + "/dwv_cuts.fa";
  FILE* file = std::fopen(path.c_str(), "w");
  std::string previous;
  for (int k = 0; k < 48; k++) {
    const size_t length = 40 + (static_cast<size_t>(k) * 173) % 861;
    const size_t start = (static_cast<size_t>(k) * 2011) % (letters.size() - length);
    std::string piece = k % 16 == 15 ? previous : letters.substr(start, length);
    previous = piece;
    for (size_t i = 5 + k % 7; i < piece.size(); i += 11 + k % 5) {
      if (i % 3 == 0) piece[i] = piece[i] == 'G' ? 'T' : 'G';
      else if (i % 3 == 1) piece.insert(i, 1, 'C');
      else piece.erase(i, 1);
    }
    if (k % 4 == 3) piece = reverse_complement(piece);
    std::fprintf(file, ">cut%d from %zu\n%s\n", k, start, piece.c_str());
  }
  std::fclose(file);
  return path;
}

const std::vector<ThreadCase> cases = {
    // several first-file records searched at once, merged in record order
    {{"-d", "2", PIG, CAT}, false},
    {{"-d", "5", "-s", "43", FRAGMENTS, LAMBDA}, false},
    {{"-d", "2", "-s", "62", FRAGMENTS, LAMBDA}, false},
    {{"-d", "3", "-s", "81", FRAGMENTS, LAMBDA}, false},
    {{"-d", "1", LAMBDA, FRAGMENTS}, false},
    {{"-d", "2", "-r", "1", THREE, CAT}, true},
    {{"-d", "2", "--records", "1,3", PIG, CAT}, false},
    // -O raises the threshold during assembly: chains and records assembled
    // ahead under a threshold since raised are done again
    {{"-d", "1", "-O", "2", PIG, CAT}, false},
    {{"-d", "2", "-O", "3", "-r", "0", CAT, PIG}, true},
    {{"-d", "2", "-O", "1", FRAGMENTS, LAMBDA}, false},
    {{"-d", "5", "-O", "4", LAMBDA}, false},
    // -c 1: the scan itself reads the threshold
    {{"-d", "2", "-c", "1", "-O", "2", "-r", "1", PIG, CAT}, true},
    {{"-d", "2", "-c", "1", "-O", "3", LAMBDA}, false},
    {{"-d", "3", "-c", "1", FRAGMENTS, LAMBDA}, false},
    // short records of one virus against a related one, in batches, and the
    // other way round
    {{"-d", "1", DWV_CUTS, VDV}, false},
    {{"-d", "2", "-s", "43", DWV_CUTS, VDV}, false},
    {{"-d", "5", "-s", "62", DWV_CUTS, VDV}, false},
    {{"-d", "2", "-s", "81", "-r", "0", DWV_CUTS, VDV}, true},
    {{"-d", "5", "-s", "43", VDV, DWV_CUTS}, false},
    {{"-d", "1", "-s", "81", VDV, DWV_CUTS}, false},
    // records whose threshold rises alone, or whose class counts pass the
    // limit only after the records before them: searched again in turn
    {{"-d", "2", "-O", "1", DWV_CUTS, VDV}, false},
    {{"-d", "1", "-O", "3", "-s", "62", DWV_CUTS, VDV}, false},
    {{"-d", "5", "-O", "2", "-r", "1", DWV_CUTS, VDV}, true},
    {{"-d", "2", "-c", "1", DWV_CUTS, VDV}, false},
    {{"-d", "5", "-c", "1", "-O", "2", "-s", "81", DWV_CUTS, VDV}, false},
};

class ThreadCount : public ::testing::TestWithParam<ThreadCase> {};

// Two threads search the strands side by side, eight several records or
// batches at once too.
TEST_P(ThreadCount, OneTwoAndEightThreadsWriteTheSame) {
  ScratchDirectory scratch;
  const std::string fragments = write_fragments(scratch.path());
  const std::string cuts = write_dwv_cuts(scratch.path());
  std::vector<std::string> arguments;
  for (const std::string& a : GetParam().arguments)
    arguments.push_back(a == FRAGMENTS ? fragments : a == DWV_CUTS ? cuts : a);
  std::vector<std::string> one = arguments;
  one.insert(one.begin(), {"--threads", "1"});
  const RunResult a = run_moxil(one, scratch.path());
  EXPECT_EQ(a.status, 0);
  EXPECT_FALSE(a.out.empty());
  const bool keep_order = GetParam().one_strand;
  for (const char* threads : {"2", "8"}) {
    std::vector<std::string> more = arguments;
    more.insert(more.begin(), {"--threads", threads});
    const RunResult b = run_moxil(more, scratch.path());
    EXPECT_EQ(b.status, a.status) << threads << " threads";
    EXPECT_EQ(b.out, a.out) << threads << " threads";
    EXPECT_EQ(comparable_messages(b.err, keep_order), comparable_messages(a.err, keep_order))
        << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ThreadCount, ::testing::ValuesIn(cases));

// The -O cases above are only worth their name if they raise the threshold.
TEST(ThreadCount, OutputLimitCasesRaiseTheThreshold) {
  ScratchDirectory scratch;
  const RunResult r = run_moxil({"--threads", "8", "-d", "2", "-O", "2", PIG, CAT}, scratch.path());
  EXPECT_NE(r.err.find("-O limit reached => increasing score threshold"), std::string::npos);
  const std::string cuts = write_dwv_cuts(scratch.path());
  for (const char* limit : {"1", "2", "3"}) {
    const RunResult c = run_moxil({"--threads", "8", "-d", "1", "-O", limit, cuts, VDV}, scratch.path());
    EXPECT_NE(c.err.find("-O limit reached => increasing score threshold"), std::string::npos) << limit;
  }
}

// A too short record stops the run where the one-at-a-time loop stops it:
// after the records before it, with the same message and status.
TEST(ThreadCount, TooShortRecordAmongRecordsSearchedAtOnce) {
  ScratchDirectory scratch;
  const std::string fragments = write_fragments(scratch.path());
  FILE* file = std::fopen(fragments.c_str(), "a");
  std::fputs(">tiny\nACGTACGTAC\n>after\nACGTTGCAACGTTGCAACGTTGCAACGTTGCAACGT\n", file);
  std::fclose(file);
  const RunResult a = run_moxil({"--threads", "1", fragments, "@DATA@/lambda.fa"}, scratch.path());
  const RunResult b = run_moxil({"--threads", "8", fragments, "@DATA@/lambda.fa"}, scratch.path());
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("is too small to be indexed"), std::string::npos);
  EXPECT_EQ(b.status, a.status);
  EXPECT_EQ(b.out, a.out);
  EXPECT_EQ(comparable_messages(b.err, false), comparable_messages(a.err, false));
}

}  // namespace
