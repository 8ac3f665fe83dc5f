// The command line of the real binary: every error line with the usage
// screen, the exit statuses, -h and -v.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

// Runs the real binary once per row of `error_cases` and compares all of standard error, standard
// output and the exit status. The expected standard error is built from a row's message followed
// by the stored usage text, in which the row's replacements put the values in force at the moment
// the run stopped. A row's arguments also supply the name of its test. Separate tests cover the
// version line, output files after a failed run, the order of warnings and errors, and the
// harness's own masking of times.
struct Replacement {
  // Carries enough surrounding text to pick out one default among many, such as `multi-fasta file
  // (default 0)` instead of the bare number.
  std::string from;
  std::string to;
};

struct CliCase {
  std::vector<std::string> arguments;
  std::string message;  // the line after "** ERROR:\n  "; empty: the usage screen alone
  // A rejected value can already be in force: `-X 200` is refused, yet the screen shows `(default
  // 200)`. `-X 2147483648` does not fit an int and leaves the default as it was. Empty means the
  // stored text is expected unchanged.
  std::vector<Replacement> usage_changes;  // values in force shown by the usage screen
  int status;
};

// Reads the stored text afresh on each call, so one case's changes cannot reach another. The
// changes are applied in list order, each to the text left by the one before; a `to` that
// contained a later `from` would therefore be open to replacement itself.
std::string usage_screen(const std::vector<Replacement>& changes) {
  std::string screen = read_file(data_directory() + "/usage.txt");
  for (const Replacement& r : changes) screen = replace_once(screen, r.from, r.to);
  return screen;
}

// Joins the arguments with single spaces and cuts the result at 80 characters, so a name has at
// most 83 with the dots. The long `-h` row joins to 87 characters and is cut. An empty argument
// list gives an empty name.
std::string case_name(const CliCase& c) {
  std::string name;
  // The parentheses are needed because `+` binds tighter than `?:`. Without them the first
  // argument would be dropped, the name would stay empty, and every later argument would be
  // dropped too.
  for (const std::string& a : c.arguments) name += (name.empty() ? "" : " ") + a;
  return name.size() > 80 ? name.substr(0, 80) + "..." : name;
}

// Shown by GoogleTest (and in the CTest names) instead of the raw bytes.
void PrintTo(const CliCase& c, std::ostream* os) { *os << case_name(c); }

// The list starts with one pattern and the loop adds the others, so `patterns(3, "#")` gives
// `#,#,#`. A count below 1 still gives one pattern.
std::string patterns(int count, const char* pattern) {
  std::string list = pattern;
  for (int i = 1; i < count; i++) list += std::string(",") + pattern;
  return list;
}

// Must stay above `error_cases`, as must `PATTERN_LINE`: namespace-scope strings in one source
// file are constructed in order of definition, and the table copies both while it is being built.
// The marker is kept literally in the rows, so test names do not depend on where the data lies.
const std::string DATA = "@DATA@/one.fa";
// Holds the whole quoted list, including the two spaces after `default`, since the text has to
// match the screen exactly.
const std::string PATTERN_LINE = "(default  \"###-#@-##@##,###--#-#--#-###\")";

// Arguments take effect from left to right until one ends the run: `-X 30 -h` shows 30, and
// `--help -d2` exits with 0 although `-d2` alone is an error. In the row with `##_#@,#` the
// expected screen lists `#` first and shows `_` as `-`.
const std::vector<CliCase> error_cases = {
    // recognition
    {{"-d2"}, "\"-d2\" is not a valid argument", {}, 1},
    {{"-d=2"}, "\"-d=2\" is not a valid argument", {}, 1},
    {{"--display=2"}, "\"--display=2\" is not a valid argument", {}, 1},
    {{"--"}, "\"--\" is not a valid argument", {}, 1},
    {{"--xdrop", "20"}, "\"--xdrop\" is not a valid argument", {}, 1},
    {{DATA, "-q"}, "\"-q\" is not a valid argument", {}, 1},
    // integer reader
    {{"-d"}, "\"-d\" found without argument", {}, 1},
    {{"-d", "6"}, "\"-d\" is followed by an integer outside the range", {}, 1},
    // standard forms: the name must be exact
    {{"--format"}, "\"--format\" found without argument", {}, 1},
    {{"--format", "PSL"}, "\"--format\" is not followed by blast6, psl, bed, paf or maf", {}, 1},
    {{"--format", "blast"}, "\"--format\" is not followed by blast6, psl, bed, paf or maf", {}, 1},
    {{"--format=psl"}, "\"--format=psl\" is not a valid argument", {}, 1},
    {{"-format", "psl"}, "\"-format\" is not a valid argument", {}, 1},
    {{"--display", "-1"}, "\"--display\" is followed by an integer outside the range", {}, 1},
    {{"-X", "200"},
     "\"-X\" is followed by an integer outside the range",
     {{"(default 25)", "(default 200)"}},
     1},
    {{"-X", "99999999999"},
     "\"-X\" is not followed by an integer or by an integer outside the range",
     {},
     1},
    {{"-X", "2147483648"},
     "\"-X\" is not followed by an integer or by an integer outside the range",
     {},
     1},
    {{"-O", "0"},
     "\"-O\" is followed by an integer outside the range",
     {{"(default 1000000)", "(default 0)"}},
     1},
    {{"-S", "-1"},
     "\"-S\" is followed by an integer outside the range",
     {{"multi-fasta file (default 0)", "multi-fasta file (default -1)"}},
     1},
    {{"-T", "-1"},
     "\"-T\" is followed by an integer outside the range",
     {{"(default 16 bp)", "(default -1 bp)"}},
     1},
    {{"-r", "3"}, "\"-r\" is followed by an integer outside the range", {}, 1},
    {{"-M", "5"}, "\"-M\" is followed by an integer outside the range", {}, 1},
    {{"-c", "0"},
     "\"-c\" is followed by an integer outside the range",
     {{"a hit (default 2)", "a hit (default 0)"}},
     1},
    {{"-a", "0"},
     "\"-a\" is followed by an integer outside the range",
     {{"(default 5%)", "(default 0%)"}},
     1},
    {{"-i", "101"},
     "\"-i\" is followed by an integer outside the range",
     {{"(default 8%)", "(default 101%)"}},
     1},
    {{"--mutations", "100"},
     "\"--mutations\" is followed by an integer outside the range",
     {{"(default 25%)", "(default 100%)"}},
     1},
    // double reader
    {{"-E"}, "\"-E\" found without argument", {}, 1},
    {{"-E", "1e-200"},
     "\"-E\" is followed by a double outside the range",
     {{"(default 10)", "(default 1e-200)"}},
     1},
    {{"-E", "1e400"}, "\"-E\" is not followed by a double", {}, 1},
    {{"-e", "6.5"},
     "\"-e\" is followed by a double outside the range",
     {{"(default 2.80)", "(default 6.50)"}},
     1},
    {{"-t", "-1"},
     "\"-t\" is followed by a double outside the range",
     {{"(default 0.001)", "(default -1)"}},
     1},
    {{"-w", "nan"},
     "\"-w\" is followed by a double outside the range",
     {{"alignments (default 16)", "alignments (default nan)"}},
     1},
    // sort code
    {{"-s", "79"}, "\"-s\" is followed by integers outside the range", {}, 1},
    {{"-s", "90"}, "\"-s\" is followed by an integer outside the range", {}, 1},
    // pair reader
    {{"-G"}, "\"-G\" found without argument", {}, 1},
    {{"-G", "x"}, "\"-G\" is not followed by an <int>,<int>", {}, 1},
    {{"-G", "10"}, "\"-G\" is not followed by an <int>,<int>", {}, 1},
    {{"-G", "100001,2"}, "\"-G\" is followed by integers  outside the range", {}, 1},
    {{"-W", "1,-1"}, "\"-W\" is followed by integers  outside the range", {}, 1},
    {{"--Windows", "1,3000000000"}, "\"--Windows\" is followed by integers  outside the range", {}, 1},
    // -L
    {{"-L"}, "\"-L\" found without argument", {}, 1},
    {{"-L", "0.2"}, "\"-L\" is not followed by an <real>,<real>", {}, 1},
    {{"-L", "0.2,2e9"}, "\"-L\" is followed by integers outside the range", {}, 1},
    {{"-L", "nan,0.1"}, "\"-L\" is followed by integers outside the range", {}, 1},
    // -C
    {{"-C"}, "\"-C\" found without argument", {}, 1},
    {{"-C", "1,2,3,4,5"}, " -\"-C\" has an incorrect number of arguments", {}, 1},
    {{"-C", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"}, " -\"-C\" has too many arguments", {}, 1},
    {{"--Costs", "5,99999999999"}, "\"--Costs\" is not followed by a list of integers", {}, 1},
    // -o and -p
    {{"-o"}, "\"-o\" found without filename", {}, 1},
    {{"-o", "missing/out.txt"}, "Can't create file \"missing/out.txt\"", {}, 1},
    {{"--dotplot"}, "\"--dotplot\" found without filename", {}, 1},
    {{"--dotplot", "missing/plot.svg"}, "Can't create file \"missing/plot.svg\"", {}, 1},
    {{"-dotplot", "plot.svg"}, "\"-dotplot\" is not a valid argument", {}, 1},
    {{"-o", "same.txt", "--dotplot", "same.txt", DATA},
     "\"--dotplot\" and the results name the same file \"same.txt\"", {}, 1},
    {{"-p"}, "\"-p\" found without motif", {}, 1},
    {{"-p", "--x-"}, " pattern \"--x-\"  doesn't have any \"#\" or \"@\" symbol", {}, 1},
    // the 32 patterns read before the 33rd are the ones in force
    {{"--pattern", patterns(33, "#")},
     " pattern \"--pattern\" has too many seeds",
     {{PATTERN_LINE, "(default  \"" + patterns(32, "#") + "\")"}},
     1},
    {{"-p", "##_#@,#", "-X", "999"},
     "\"-X\" is followed by an integer outside the range",
     {{PATTERN_LINE, "(default  \"#,##-#@\")"}, {"(default 25)", "(default 999)"}},
     1},
    // file arguments
    {{}, "No file found ... give at least one file ...", {}, 1},
    {{"-d", "2"}, "No file found ... give at least one file ...", {}, 1},
    {{"absent.fa"}, "Can't open file \"absent.fa\"", {}, 1},
    {{DATA, "-r", "0", "absent.fa"}, "Can't open file \"absent.fa\"", {}, 1},
    {{DATA, DATA, "third.fa"}, "Too many files : \"third.fa\" is the third one ...", {}, 1},
    {{DATA, "-d", "2", DATA, "-X", "3", "third.fa"},
     "Too many files : \"third.fa\" is the third one ...",
     {{"(default 25)", "(default 3)"}},
     1},
    // the usage screen itself
    {{"-h"}, "", {}, 0},
    {{"--help", "-d2"}, "", {}, 0},
    {{"-X", "30", "-h"}, "", {{"(default 25)", "(default 30)"}}, 0},
    {{"-E", "0.5", "-e", "3", "-t", "1e-5", "-w", "2.5", "-O", "7", "-S", "2", "-T", "4", "-c",
      "1", "-a", "10", "-i", "20", "-m", "30", "-W", "1,2", "-M", "0", "-p", "#@-#", "-h"},
     "",
     {{"(default 10)", "(default 0.5)"},
      {"(default 2.80)", "(default 3.00)"},
      {"(default 0.001)", "(default 1e-05)"},
      {"alignments (default 16)", "alignments (default 2.5)"},
      {"(default 1000000)", "(default 7)"},
      {"multi-fasta file (default 0)", "multi-fasta file (default 2)"},
      {"(default 16 bp)", "(default 4 bp)"},
      {"a hit (default 2)", "a hit (default 1)"},
      {"(default 5%)", "(default 10%)"},
      {"(default 8%)", "(default 20%)"},
      {"(default 25%)", "(default 30%)"},
      {"<64,65536>", "<1,2>"},
      {PATTERN_LINE, "(default  \"#@-#\")"}},
     0},
};

class CommandLineErrors : public ::testing::TestWithParam<CliCase> {};

TEST_P(CommandLineErrors, ExactBytesAndStatus) {
  const CliCase& c = GetParam();
  // A new directory for each row, so `absent.fa` and `missing/` do not exist there and no row sees
  // files left by another.
  ScratchDirectory scratch;
  RunResult run = run_moxil(c.arguments, scratch.path());
  // An empty message also drops the `** ERROR:` heading, which leaves the usage screen alone for
  // the `-h` rows.
  std::string expected = c.message.empty() ? "" : "** ERROR:\n  " + c.message + "\n";
  EXPECT_EQ(run.err, expected + usage_screen(c.usage_changes));
  // Holds for `-h` as well: the usage screen goes to standard error even when the status is 0.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineErrors, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<CliCase>& info) {
                           // GoogleTest needs distinct names, and the replacement below can make
                           // two rows equal: `-d=2` and `-d 2` both become `_d_2`. The index in
                           // front keeps them apart.
                           std::string name = std::to_string(info.index) + "_";
                           for (char ch : case_name(info.param))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           // Cutting after the index has been put in front means the part that
                           // makes the name unique survives.
                           return name.substr(0, 60);
                         });

// `-h` follows the version option to show that the run stops at the first of the two: one line is
// written and no usage screen.
TEST(CommandLine, VersionWritesOneLine) {
  ScratchDirectory scratch;
  for (const char* option : {"-v", "--version"}) {
    RunResult run = run_moxil({option, "-h"}, scratch.path());
    EXPECT_EQ(run.err, "version 1.14\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
  }
}

// Both output names come before the failing `-d 9`, so a binary that created its files while still
// reading options would leave at least one of them behind.
TEST(CommandLine, OutputFilesAppearOnlyAfterAGoodRun) {
  ScratchDirectory scratch;
  RunResult run = run_moxil({"-o", "first.txt", "--output", "second.txt", "-d", "9"}, scratch.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(file_exists(scratch.path() + "/first.txt"));
  EXPECT_FALSE(file_exists(scratch.path() + "/second.txt"));
}

// `-5,4` has a negative match cost and a positive mismatch cost, and `10,2` has positive gap
// costs, so three conversions are announced in the order of the options. The screen is expected
// without replacements: converted costs do not alter it.
TEST(CommandLine, WarningsComeBeforeTheError) {
  ScratchDirectory scratch;
  RunResult run = run_moxil({"-C", "-5,4", "-G", "10,2", "-d", "9"}, scratch.path());
  EXPECT_EQ(run.err,
            "* Warning : \"match costs are converted into positive value\" \n"
            "* Warning : \"mismatch costs (transition/transversion/other) are converted into "
            "negative values\" \n"
            "* Warning : \"gaps costs are converted into negative values\" \n"
            "** ERROR:\n  \"-d\" is followed by an integer outside the range\n" +
                usage_screen({}));
  EXPECT_EQ(run.status, 1);
}

TEST(Harness, MaskTimingHidesOnlyTimes) {
  // The first line has the same `f: r: total:` columns as the cpu-time lines but holds counts. It
  // must come through untouched, so the layout alone cannot be what selects a line for masking.
  std::string report =
      "  # align. linked    =   f:        0   r:        0   total:        0 \n"
      "  pre-proc. cpu-time =   f:    0.01s   r:    0.00s   total:    0.01s [50%]\n"
      "  chain.    cpu-time =   f:    0.01s   r:    0.00s   total:    0.01s [50%]\n"
      "     real-time spent = 3s\n";
  // Everything after the equals sign is replaced, including the percentage, as that varies with
  // the times too.
  EXPECT_EQ(mask_timing(report),
            "  # align. linked    =   f:        0   r:        0   total:        0 \n"
            "  pre-proc. cpu-time = *\n"
            "  chain.    cpu-time = *\n"
            "     real-time spent = *\n");
}

}  // namespace
