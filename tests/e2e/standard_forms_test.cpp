// The standard result forms of the real binary: --format over -d, record
// names by the first word, the PSL form against -d 5, the output limit and -o.
// Their contents are checked by the real parsers under tests/formats.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

const std::string PIG = "@DATA@/pseudopig.fa";  // "> pig1" .. "> pig3"
const std::string CAT = "@DATA@/pseudocat.fa";  // "> cat"
const std::vector<std::string> FORMS = {"blast6", "psl", "bed", "paf", "maf"};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields(const std::string& line, char separator = '\t') {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, separator);) out.push_back(f);
  return out;
}

RunResult search(const std::vector<std::string>& arguments) {
  ScratchDirectory dir;
  RunResult r = run_moxil(arguments, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return r;
}

TEST(StandardForms, FormatOverridesDisplayWhereverItStandsAndLeavesTheReport) {
  RunResult plain = search({"-S", "2", PIG, CAT});
  for (const std::string& form : FORMS) {
    RunResult before = search({"--format", form, "-d", "3", "-S", "2", PIG, CAT});
    RunResult after = search({"-d", "0", "--format", form, "-S", "2", PIG, CAT});
    EXPECT_EQ(before.out, after.out) << form;
    EXPECT_NE(before.out, plain.out) << form;
    EXPECT_EQ(mask_timing(before.err), mask_timing(plain.err)) << form;
  }
}

// Each form names both records by the first word of their deflines, in the
// columns its standard gives them.
TEST(StandardForms, RecordsAreNamedByTheFirstWord) {
  struct Columns {
    std::string form;
    size_t name1, name2;
  } cases[] = {{"blast6", 0, 1}, {"psl", 9, 13}, {"paf", 0, 5}, {"bed", 0, 3}};
  for (const Columns& c : cases) {
    RunResult r = search({"--format", c.form, PIG, CAT});
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty()) << c.form;
    for (const std::string& line : lines) {
      std::vector<std::string> f = fields(line);
      ASSERT_GT(f.size(), c.name2) << line;
      EXPECT_TRUE(f[c.name1] == "pig1" || f[c.name1] == "pig2" || f[c.name1] == "pig3") << line;
      std::string second = c.form == "bed" ? f[c.name2].substr(0, 4) : f[c.name2];
      EXPECT_EQ(second, c.form == "bed" ? "cat:" : "cat") << line;
    }
  }
  RunResult maf = search({"--format", "maf", PIG, CAT});
  for (const std::string& line : lines_of(maf.out))
    if (line.rfind("s ", 0) == 0) {
      std::string name = fields(line, ' ')[1];
      EXPECT_TRUE(name == "cat" || name == "pig1" || name == "pig2" || name == "pig3") << line;
    }
}

// The PSL form is form 5 without its track lines and with first-word names.
TEST(StandardForms, PslIsFormFiveWithoutTrackLines) {
  std::vector<std::string> form5 = lines_of(search({"-d", "5", PIG, CAT}).out);
  std::vector<std::string> psl = lines_of(search({"--format", "psl", PIG, CAT}).out);
  std::vector<std::string> expected;
  for (const std::string& line : form5) {
    if (line.rfind("track ", 0) == 0) continue;
    std::vector<std::string> f = fields(line);
    ASSERT_EQ(f.size(), 21u) << line;
    EXPECT_EQ(f[9].substr(0, 4), "_pig");  // the name as form 5 keeps it
    f[9] = f[9].substr(1);
    f[13] = f[13].substr(1);
    std::string joined;
    for (const std::string& x : f) joined += (joined.empty() ? "" : "\t") + x;
    expected.push_back(joined);
  }
  EXPECT_EQ(psl, expected);
}

// A defline without any word: the record is named as BLAST names it.
TEST(StandardForms, RecordsWithoutAWordAreNumbered) {
  ScratchDirectory dir;
  std::string letters = read_file(std::string(MOXIL_SOURCE_DIR) + "/examples/dwv.fa");
  letters = letters.substr(letters.find('\n'));
  std::ofstream(dir.path() + "/first.fa") << ">" << letters;
  std::ofstream(dir.path() + "/second.fa") << "> \t" << letters;
  RunResult r = run_moxil({"--format", "blast6", "-r", "0", "first.fa", "second.fa"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(0, 18), "Query_1\tSubject_1\t");
}

TEST(StandardForms, OutputLimitAndOutputFile) {
  for (const std::string& form : FORMS) {
    // No alignment this significant: only the MAF header is left.
    RunResult none = search({"--format", form, "-E", "1e-100", PIG, CAT});
    EXPECT_EQ(none.out, form == "maf" ? "##maf version=1 scoring=moxil\n\n" : "") << form;
    RunResult two = search({"--format", form, "-O", "2", PIG, CAT});
    std::vector<std::string> lines = lines_of(two.out);
    size_t entries = form == "maf" ? (lines.size() - 2) / 4 : lines.size();
    EXPECT_EQ(entries, 2u) << form;
    ScratchDirectory dir;
    RunResult to_file = run_moxil({"--format", form, "-O", "2", "-o", "r.txt", PIG, CAT}, dir.path());
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(read_file(dir.path() + "/r.txt"), two.out) << form;
  }
}

}  // namespace
