// Runs at the edges of the number ranges and of repeat cost: E-values below
// the normal double range, and the --max-occ cap on the key index.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

std::string line_of(const std::string& text, int n) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i <= n && std::getline(in, line); i++) {
  }
  return line;
}

// The E-value is formed as e^(-Lambda S) times the search space: applying the
// three factors one by one loses digits once the value is subnormal.
TEST(SubnormalEValue, PrintedDigitsOfTheBestAlignment) {
  struct Case {
    std::vector<std::string> arguments;
    int line;
    std::string expected;
  } cases[] = {
      {{"-d", "1", "@DATA@/tiny_evalue_one_a.fa", "@DATA@/tiny_evalue_one_b.fa", "-e", "3.5", "-m",
        "10"},
       0,
       "*(1379-2298)(230-1152) Ev: 9.72666e-314 s: 920/923 f"},
      {{"-d", "2", "-O", "2", "@DATA@/tiny_evalue_two_a.fa", "@DATA@/tiny_evalue_two_b.fa"},
       1,
       "q1_first_record\ts2\t98.22\t785\t11\t3\t518\t1301\t1356\t574\t1.8e-316\t1.07e+03"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    RunResult r = run_moxil(c.arguments, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(line_of(r.out, c.line), c.expected);
  }
}

// ACGTTG repeated: every window's key is one of six, all equally frequent.
std::string write_repeat(const std::string& directory, int length) {
  std::string letters;
  for (int i = 0; i < length; i++) letters += "ACGTTG"[i % 6];
  const std::string path = directory + "/repeat.fa";
  FILE* file = std::fopen(path.c_str(), "w");
  std::fprintf(file, ">repeat\n");
  for (int i = 0; i < length; i += 60) std::fprintf(file, "%s\n", letters.substr(i, 60).c_str());
  std::fclose(file);
  return path;
}

std::string report_line(const std::string& err, const std::string& label) {
  const size_t at = err.find(label);
  if (at == std::string::npos) return "";
  return err.substr(at, err.find('\n', at) - at);
}

TEST(OccurrenceCap, RemovesTheKeysOfATandemRepeat) {
  ScratchDirectory dir;
  const std::string repeat = write_repeat(dir.path(), 3000);
  RunResult plain = run_moxil({"-d", "3", "-r", "0", repeat}, dir.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(report_line(plain.err, "# keys removed"),
            "# keys removed     =   f:        0   r:        0   total:        0 ");
  RunResult capped = run_moxil({"-d", "3", "-r", "0", "--max-occ", "400", repeat}, dir.path());
  ASSERT_EQ(capped.status, 0) << capped.err;
  // Two seeds, six keys each, about 500 windows a key.
  EXPECT_EQ(report_line(capped.err, "# keys removed"),
            "# keys removed     =   f:       12   r:        0   total:       12 ");
  EXPECT_EQ(report_line(capped.err, "# single hit"),
            "# single hit       =   f:        0   r:        0   total:        0 ");
  EXPECT_EQ(capped.out, plain.out);  // the field list alone: the repeat never aligns
  // A cap above every count changes nothing, report included.
  RunResult loose = run_moxil({"-d", "3", "-r", "0", "--max-occ", "600", repeat}, dir.path());
  EXPECT_EQ(loose.out, plain.out);
  EXPECT_EQ(mask_timing(loose.err), mask_timing(plain.err));
}

TEST(OccurrenceCap, BadValuesEndWithTheOptionError) {
  const std::string usage = read_file(data_directory() + "/usage.txt");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"@DATA@/one.fa", "--max-occ", "0"}, "\"--max-occ\" is followed by an integer outside the range"},
      {{"@DATA@/one.fa", "--max-occ", "-3"}, "\"--max-occ\" is followed by an integer outside the range"},
      {{"@DATA@/one.fa", "--max-occ", "x"}, "\"--max-occ\" is followed by an integer outside the range"},
      {{"@DATA@/one.fa", "--max-occ", "99999999999"},
       "\"--max-occ\" is not followed by an integer or by an integer outside the range"},
      {{"@DATA@/one.fa", "--max-occ"}, "\"--max-occ\" found without argument"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    RunResult r = run_moxil(c.arguments, dir.path());
    EXPECT_EQ(r.status, 1) << c.arguments.back();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "** ERROR:\n  " + c.message + "\n" + usage) << c.arguments.back();
  }
}

}  // namespace

namespace {

// A saved list remembers the cap: merging it under another cap is refused.
TEST(OccurrenceCap, SavedListsMergeOnlyUnderTheSameCap) {
  ScratchDirectory dir;
  const std::string dwv = "@DATA@/../../../examples/dwv.fa", vdv = "@DATA@/../../../examples/vdv1.fa";
  RunResult saved = run_moxil({"--save", "capped.lst", "--max-occ", "50", "-d", "2", dwv, vdv}, dir.path());
  ASSERT_EQ(saved.status, 0) << saved.err;
  RunResult refused = run_moxil({"--merge", "capped.lst", "-d", "2", dwv, vdv}, dir.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("was made with other options (max-occ: (none) here, 50 in the list)"),
            std::string::npos)
      << refused.err;
  RunResult merged = run_moxil({"--merge", "capped.lst", "--max-occ", "50", "-d", "2", dwv, vdv}, dir.path());
  RunResult direct = run_moxil({"--max-occ", "50", "-d", "2", dwv, vdv}, dir.path());
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, direct.out);
}

}  // namespace
