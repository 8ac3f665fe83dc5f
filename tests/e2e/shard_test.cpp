// Split runs: shards of the first file's records searched with --records and
// --save, then printed with --merge, give byte for byte what one run prints,
// for every form (-d and --format), several sort orders and 1, 2 and 3
// shards; and the
// combinations and saved lists a merge cannot trust are refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

using Arguments = std::vector<std::string>;

const std::string PIG = "@DATA@/pseudopig.fa";     // pig1..pig3
const std::string CAT = "@DATA@/pseudocat.fa";     // one record
const std::string LAMBDA = "@DATA@/lambda.fa";     // one record
const std::string LAMBDA6 = "@DATA@/lambda6.fa";   // lambda cut into part1..part6
const std::string ECO24 = "@DATA@/eco24.fa";       // 24 E. coli fragments, eco1..eco24
const std::string KPN8 = "@DATA@/kpn8.fa";         // 8 K. pneumoniae fragments

// Takes a by value and returns it, so the caller's list is untouched and calls can be nested.
// Order is kept: join(join(options, form), files) puts the options first and the files last.
Arguments join(Arguments a, const Arguments& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One row of the test table. The label doubles as the googletest name of the case, so it must be
// unique in the suite and hold just letters, digits or underscores.
struct SplitCase {
  std::string label;
  // The splits divide the records of the first file; a second file is compared whole in each
  // shard.
  Arguments files;
  // Given alike to the single run, to each shard and to the merge, since a saved list is refused
  // when options such as -s, -r or -E differ from those it was made with.
  Arguments options;
  // Each split: the --records SPEC of every shard, in the order the shards
  // are handed to --merge.
  std::vector<std::vector<std::string>> splits;
};

// googletest uses this to show the parameter in its messages, so a failure shows the label instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const SplitCase& c) { return out << c.label; }

class SplitRun : public ::testing::TestWithParam<SplitCase> {};

// Every form the printer has: the six of -d and the standard ones.
const std::vector<Arguments> FORMS = {
    {"-d", "0"},           {"-d", "1"},          {"-d", "2"},          {"-d", "3"},
    {"-d", "4"},           {"-d", "5"},          {"--format", "blast6"}, {"--format", "psl"},
    {"--format", "bed"},   {"--format", "paf"},  {"--format", "maf"}};

// Runs the whole search once per form for the expected output, then searches each split once,
// shard by shard, and merges the same saved lists again for every form. The shards get no form
// option: the form is chosen at the merge.
TEST_P(SplitRun, MergedShardsPrintWhatOneRunPrints) {
  const SplitCase& c = GetParam();
  ScratchDirectory dir;
  // Parallel to FORMS: single[f] is the run printed with FORMS[f]. The merge loop below relies on
  // this index.
  std::vector<RunResult> single;
  for (const Arguments& form : FORMS) {
    single.push_back(run_moxil(join(join(c.options, form), c.files), dir.path()));
    ASSERT_EQ(single.back().status, 0) << single.back().err;
  }
  // Index 3 is the -d 3 form. The first and last newline differ when there are at least two lines;
  // with no newline both searches give npos, and with a lone line both find the same one. Either
  // way the test stops, as equal but empty results would prove nothing.
  ASSERT_NE(single[3].out.find('\n'), single[3].out.rfind('\n')) << "no alignment to compare";
  for (size_t n = 0; n < c.splits.size(); n++) {
    std::string list;
    for (size_t k = 0; k < c.splits[n].size(); k++) {
      // All splits share one directory, so the name carries both indexes: shard 0 of split 1 is
      // split1-0.sv and cannot overwrite split0-0.sv.
      const std::string saved = "split" + std::to_string(n) + "-" + std::to_string(k) + ".sv";
      RunResult shard = run_moxil(
          join(join(c.options, {"--records", c.splits[n][k], "--save", saved}), c.files),
          dir.path());
      // Stops the test here, because the merges below need every saved list of the split.
      ASSERT_EQ(shard.status, 0) << shard.err;
      EXPECT_EQ(shard.out, "");
      // Builds the --merge argument in shard order, as in split1-0.sv,split1-1.sv. The comma goes
      // before every name but the first, since an empty name at the end is an error.
      list += (k ? "," : "") + saved;
    }
    for (size_t f = 0; f < FORMS.size(); f++) {
      SCOPED_TRACE(std::to_string(c.splits[n].size()) + " shards, " + FORMS[f][0] + " " +
                   FORMS[f][1]);
      RunResult merged =
          run_moxil(join(join(c.options, join(FORMS[f], {"--merge", list})), c.files), dir.path());
      EXPECT_EQ(merged.status, 0);
      EXPECT_EQ(merged.out, single[f].out);
      // The messages must agree as well, apart from the timings, which differ from run to run.
      EXPECT_EQ(mask_timing(merged.err), mask_timing(single[f].err));
    }
  }
}

// Every split names each record of the first file exactly once; a gap would bring a warning and an
// overlap a refusal. Many list the shards out of record order, as in 13-24 before 1-12, so the
// merge has to restore the order itself. Some mix numbers, ranges and names, as in "6", "1-3",
// "part4,part5".
INSTANTIATE_TEST_SUITE_P(
    Pairs, SplitRun,
    ::testing::Values(
        SplitCase{"PigCatDefaultSort", {PIG, CAT}, {}, {{"1-3"}, {"pig3", "pig1,2"}, {"1", "2", "3"}}},
        SplitCase{"PigCatScoreOnly", {PIG, CAT}, {"-s", "0"}, {{"1-3"}, {"2", "1,3"}, {"3", "2", "1"}}},
        SplitCase{"PigCatFirstRanked", {PIG, CAT}, {"-s", "48"}, {{"1-3"}, {"1", "2-3"}, {"2", "3", "1"}}},
        SplitCase{"CatPig", {CAT, PIG}, {}, {{"1"}, {"cat"}}},
        SplitCase{"LambdaPartsSelf", {LAMBDA6}, {"-s", "25"},
                  {{"1-6"}, {"1-2,5", "3-4,6"}, {"6", "1-3", "part4,part5"}}},
        SplitCase{"LambdaPartsSelfBoth", {LAMBDA6}, {"-s", "83"}, {{"4-6", "1-3"}, {"1-2", "3-4", "5-6"}}},
        SplitCase{"LambdaPartsSelfCappedKeys", {LAMBDA6}, {"--max-occ", "2"}, {{"1-3", "4-6"}}},
        SplitCase{"LambdaPartsWhole", {LAMBDA6, LAMBDA}, {"-s", "5"}, {{"1-6"}, {"1", "2-6"}, {"5-6", "3-4", "1-2"}}},
        SplitCase{"LambdaPartsWholeSecondRanked", {LAMBDA6, LAMBDA}, {"-s", "61"}, {{"2-5", "1,6"}}},
        SplitCase{"FragmentsDefaultSort", {ECO24, KPN8}, {}, {{"1-24"}, {"13-24", "1-12"}, {"1-8", "9-16", "17-24"}}},
        SplitCase{"FragmentsSecondFirst", {ECO24, KPN8}, {"-s", "20"}, {{"1-12", "13-24"}, {"17-24", "9-16", "1-8"}}},
        SplitCase{"FragmentsSecondRanked", {ECO24, KPN8}, {"-s", "52"}, {{"1-10", "11-24"}, {"1-8", "9-16", "17-24"}}},
        SplitCase{"FragmentsPairsRanked", {ECO24, KPN8}, {"-s", "84"}, {{"1-5,20-24", "6-19"}, {"eco1,eco2", "3-23", "24"}}},
        SplitCase{"FragmentsOneStrandOneHit", {ECO24, KPN8}, {"-r", "1", "-c", "1"}, {{"1-12", "13-24"}}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.label; });

// Compares one character more than the name, the tab after it, so that _pig1 does not match a line
// of _pig10. Lines shorter than that simply fail to match.
std::vector<std::string> lines_naming(const std::string& out, const std::string& query) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, query.size() + 1, query + "\t") == 0) lines.push_back(line);
  return lines;
}

// One record searched alone keeps the whole run's thresholds and E-values,
// which -S does not.
TEST(SplitRecords, OneRecordPrintsItsLinesOfTheWholeRun) {
  ScratchDirectory dir;
  RunResult whole = run_moxil({"-d", "2", PIG, CAT}, dir.path());
  RunResult alone = run_moxil({"-d", "2", "--records", "pig2", PIG, CAT}, dir.path());
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(alone.status, 0);
  std::vector<std::string> expected = lines_naming(whole.out, "_pig2");
  // Without this, two empty lists would compare equal and the test would pass with nothing
  // checked.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(lines_naming(alone.out, "_pig2"), expected);
  EXPECT_EQ(lines_naming(alone.out, "_pig1").size() + lines_naming(alone.out, "_pig3").size(), 0u);
}

// Record 2 of three is saved and merged by itself. An incomplete set is a warning with status 0,
// not an error, and the output has to equal that of a direct --records 2 run.
TEST(SplitRecords, MergingPartOfTheRecordsWarnsAndPrintsThatPart) {
  ScratchDirectory dir;
  ASSERT_EQ(run_moxil({"--records", "2", "--save", "two.sv", PIG, CAT}, dir.path()).status, 0);
  RunResult alone = run_moxil({"-d", "3", "--records", "2", PIG, CAT}, dir.path());
  RunResult merged = run_moxil({"-d", "3", "--merge", "two.sv", PIG, CAT}, dir.path());
  EXPECT_EQ(merged.status, 0);
  EXPECT_EQ(merged.out, alone.out);
  EXPECT_NE(merged.err.find("* Warning : \"the saved lists hold 1 of the 3 records of the first "
                            "file\" \n"),
            std::string::npos);
}

// The shards are saved without --dotplot, which is refused next to --save; the merge draws the
// plot from both lists.
TEST(SplitRecords, MergedShardsDrawTheDotPlotOfOneRun) {
  ScratchDirectory dir;
  ASSERT_EQ(run_moxil({"--dotplot", "single.svg", ECO24, KPN8}, dir.path()).status, 0);
  ASSERT_EQ(run_moxil({"--records", "1-9", "--save", "a.sv", ECO24, KPN8}, dir.path()).status, 0);
  ASSERT_EQ(run_moxil({"--records", "10-24", "--save", "b.sv", ECO24, KPN8}, dir.path()).status, 0);
  ASSERT_EQ(run_moxil({"--dotplot", "merged.svg", "--merge", "a.sv,b.sv", ECO24, KPN8}, dir.path()).status, 0);
  const std::string single = read_file(dir.path() + "/single.svg");
  // Makes sure the comparison below is between real drawings and not between two files without
  // one.
  EXPECT_NE(single.find("<svg"), std::string::npos);
  EXPECT_EQ(read_file(dir.path() + "/merged.svg"), single);
}

// The full error text for a command line with default option values: the message, then the stored
// usage screen.
std::string command_line_error(const std::string& message) {
  return "** ERROR:\n  " + message + "\n" + read_file(data_directory() + "/usage.txt");
}

TEST(SplitRefusals, CombinationsASplitRunCannotReproduce) {
  struct Case {
    Arguments arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"-O", "5", "--records", "1"},
       "\"-O\" cannot be used with --records, --save or --merge: the output limit raises score "
       "thresholds across records"},
      {{"--save", "x.sv", "-O", "1000"},
       "\"-O\" cannot be used with --records, --save or --merge: the output limit raises score "
       "thresholds across records"},
      {{"-S", "2", "--save", "x.sv"},
       "\"-S\" cannot be used with --records, --save or --merge: they search as -S 0 does"},
      {{"--merge", "x.sv", "--records", "1"}, "\"--merge\" cannot be used with --records or --save"},
      {{"--merge", "x.sv", "--save", "y.sv"}, "\"--merge\" cannot be used with --records or --save"},
      {{"--merge", "x.sv,"}, "\"--merge\" is followed by an empty file name"},
      {{"--save", "no/such/dir/x.sv"}, "Can't create file \"no/such/dir/x.sv\""},
      {{"--records"}, "\"--records\" found without argument"},
      {{"--dotplot", "p.svg", "--save", "x.sv"},
       "\"--dotplot\" cannot be used with --save: give it to --merge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDirectory dir;
    // The files come first so that the case's arguments end the command line. A bare --records
    // would otherwise take the first file name as its argument.
    RunResult r = run_moxil(join({PIG, CAT}, c.arguments), dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The usage screen that follows shows the values in force.
    EXPECT_EQ(r.err.substr(0, r.err.find("*  usage:\n")), "** ERROR:\n  " + c.message + "\n");
  }
}

TEST(SplitRefusals, RecordSpecsThatNameNoRecord) {
  const std::string file = data_directory() + "/pseudopig.fa";
  struct Case {
    std::string spec, reason;
  };
  // The 20-digit number is above the largest 64-bit value, about 1.8e19, and still has to be
  // reported digit for digit instead of wrapping round to some valid record.
  for (const Case& c : std::vector<Case>{
           {"4", "record 4 does not exist (records are numbered from 1 to 3)"},
           {"0-2", "record 0 does not exist (records are numbered from 1 to 3)"},
           {"99999999999999999999", "record 99999999999999999999 does not exist (records are numbered from 1 to 3)"},
           {"3-2", "the range \"3-2\" ends before it starts"},
           {"pig", "no record is named \"pig\""},
           {"1,,2", "an empty item"},
       }) {
    SCOPED_TRACE(c.spec);
    ScratchDirectory dir;
    RunResult r = run_moxil({"--records", c.spec, PIG, CAT}, dir.path());
    EXPECT_EQ(r.status, 1);
    const std::string tail = command_line_error("\"--records " + c.spec + "\" is not valid for \"" +
                                                file + "\": " + c.reason);
    // Must come before the substr below: with a shorter text the unsigned subtraction would wrap
    // and substr would throw.
    ASSERT_GE(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
  }
}

// Makes two good lists that both hold record 1, derives damaged ones from the first, and expects
// each merge to stop with status 1, no output and its own message.
TEST(SplitRefusals, SavedListsFromOtherRunsOrDamaged) {
  ScratchDirectory dir;
  const std::string& d = dir.path();
  ASSERT_EQ(run_moxil({"--records", "1", "--save", "one.sv", PIG, CAT}, d).status, 0);
  ASSERT_EQ(run_moxil({"--records", "1-2", "--save", "two.sv", PIG, CAT}, d).status, 0);
  const std::string one = read_file(d + "/one.sv");
  // A failed ASSERT in here leaves just the lambda, not the test. Binary mode keeps the bytes as
  // given, so a copy differs from the original by the intended edit alone.
  auto write = [&](const std::string& name, const std::string& text) {
    FILE* f = std::fopen((d + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  };
  write("truncated.sv", one.substr(0, one.size() / 2));
  // Drops exactly the last line. The search starts before the final newline and finds the one
  // ending the line before: for "a\nb\nc\n", of size 6, it starts at 4, finds 3 and keeps
  // "a\nb\n".
  write("cut-at-line.sv", one.substr(0, one.rfind('\n', one.size() - 2) + 1));
  // The expected message is about the version, so the version has to be judged before the
  // checksum, which this edit may upset too.
  write("version2.sv", replace_once(one, "moxil-saved-list 1", "moxil-saved-list 2"));
  // Slips an extra digit into one line and leaves the closing line in place, so the checksum has
  // to catch it.
  write("edited.sv", replace_once(one, "\nma ", "\nma 1"));
  write("empty.sv", "");
  struct Case {
    Arguments arguments;
    std::string error;
  };
  // The lists were saved with default options, which is where 10, 2, (none) and 70 come from.
  // Swapping the two input files counts as other input.
  for (const Case& c : std::vector<Case>{
           {{"--merge", "one.sv", PIG, LAMBDA}, "saved list \"one.sv\" was made from other input files"},
           {{"--merge", "one.sv", CAT, PIG}, "saved list \"one.sv\" was made from other input files"},
           {{"-E", "1", "--merge", "one.sv", PIG, CAT},
            "saved list \"one.sv\" was made with other options (E: 1 here, 10 in the list)"},
           {{"-r", "0", "--merge", "one.sv", PIG, CAT},
            "saved list \"one.sv\" was made with other options (r: 0 here, 2 in the list)"},
           {{"--max-occ", "3", "--merge", "one.sv", PIG, CAT},
            "saved list \"one.sv\" was made with other options (max-occ: 3 here, (none) in the list)"},
           {{"-s", "0", "--merge", "one.sv", PIG, CAT},
            "saved list \"one.sv\" was made with other options (s: 0 here, 70 in the list)"},
           {{"--merge", "version2.sv", PIG, CAT},
            "saved list \"version2.sv\" has format version 2, this moxil reads version 1"},
           {{"--merge", "truncated.sv", PIG, CAT}, "saved list \"truncated.sv\" is truncated (no closing line)"},
           {{"--merge", "cut-at-line.sv", PIG, CAT}, "saved list \"cut-at-line.sv\" is truncated (no closing line)"},
           {{"--merge", "edited.sv", PIG, CAT}, "saved list \"edited.sv\" is damaged (checksum mismatch)"},
           {{"--merge", "empty.sv", PIG, CAT}, "saved list \"empty.sv\" is not a saved list"},
           {{"--merge", "one.sv,two.sv", PIG, CAT}, "record 1 is in both saved lists \"one.sv\" and \"two.sv\""},
           {{"--merge", "missing.sv", PIG, CAT}, "can't read saved list \"missing.sv\""},
       }) {
    SCOPED_TRACE(c.error);
    RunResult r = run_moxil(c.arguments, d);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string tail = "* Error : " + c.error + "\n";
    ASSERT_GE(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
  }
}

}  // namespace
