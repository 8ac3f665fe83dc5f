// Bad input given to the real binary: broken and unusual files, unusable
// paths and option values. Every case ends with its exact message and exit
// status, or with a complete run; none may crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

const std::string VDV = "@DATA@/../../../examples/vdv1.fa";

void write_bytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

std::string usage_screen() { return read_file(data_directory() + "/usage.txt"); }

std::string command_line_error(const std::string& message) {
  return "** ERROR:\n  " + message + "\n" + usage_screen();
}

std::string invalid_character(const std::string& file, char byte, const char* hex, int line,
                              int column) {
  return "* Warning : file \"" + file + "\" : invalid character '" + std::string(1, byte) +
         "' (\"0x" + hex + "\") on line " + std::to_string(line) + ", column " +
         std::to_string(column) + " (ignored and not reported anymore on this file)\n \n";
}

// The letters of the first record of the dwv genome (comfortably longer
// than every seed), as one string.
std::string dwv_letters(size_t count) {
  std::string text = read_file(data_directory() + "/../../../examples/dwv.fa");
  std::string letters;
  size_t at = text.find('\n');
  for (size_t i = at + 1; i < text.size() && letters.size() < count; i++)
    if (text[i] != '\n' && text[i] != '\r') letters += text[i];
  return letters;
}

// `letters` cut into lines of 60, each ended by `line_end`.
std::string fasta(const std::string& header, const std::string& letters,
                  const std::string& line_end) {
  std::string text = header + line_end;
  for (size_t i = 0; i < letters.size(); i += 60) text += letters.substr(i, 60) + line_end;
  return text;
}

struct ReaderCase {
  const char* name;
  std::string content;
  std::string err;  // everything written to standard error
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReaderCase> reader_errors() {
  const std::string f = "in.fa";
  return {
      {"binary_garbage", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\xff\x02\x7f", 12),
       invalid_character(f, '\x7f', "7F", 1, 1) + invalid_character(f, 'E', "45", 1, 2) +
           invalid_character(f, 'L', "4C", 1, 3) + invalid_character(f, 'F', "46", 1, 4) +
           invalid_character(f, '\x02', " 2", 1, 5) + invalid_character(f, '\x01', " 1", 1, 6) +
           invalid_character(f, '\0', " 0", 1, 8) + invalid_character(f, '\xff', "FF", 1, 10) +
           "* Error : empty file \"in.fa\"\n"},
      {"nul_bytes_only", std::string(5, '\0'),
       invalid_character(f, '\0', " 0", 1, 1) + "* Error : empty file \"in.fa\"\n"},
      {"empty_file", "", "* Error : empty file \"in.fa\"\n"},
      {"blanks_and_line_ends_only", " \t\r\n\n \r", "* Error : empty file \"in.fa\"\n"},
      {"only_headers", ">a\n>b\n#c\n:d", "* Error : empty file \"in.fa\"\n"},
      {"only_headers_crlf", ">a\r\n>b\r\n", "* Error : empty file \"in.fa\"\n"},
      {"header_after_blanks", " \t>x\nACGT\n",
       "* Error : file \"in.fa\" : invalid header char '>' on line 1, column 3\n"},
      {"header_after_letters", ">a\nACGT:x\n",
       "* Error : file \"in.fa\" : invalid header char ':' on line 2, column 5\n"},
      {"header_after_invalid_byte", ">a\nAC\n*#\n",
       invalid_character(f, '*', "2A", 3, 1) +
           "* Error : file \"in.fa\" : invalid header char '#' on line 3, column 2\n"},
      // A CR LF pair counts as two line ends, a lone CR as one.
      {"header_char_crlf", ">a\r\nACGT\r\n #\r\n",
       "* Error : file \"in.fa\" : invalid header char '#' on line 5, column 2\n"},
      {"header_char_cr_only", ">a\rACGT\r #\r",
       "* Error : file \"in.fa\" : invalid header char '#' on line 3, column 2\n"},
  };
}

class ReaderErrors : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderErrors, MessageAndStatus) {
  const ReaderCase& c = GetParam();
  ScratchDirectory scratch;
  write_bytes(scratch.path() + "/in.fa", c.content);
  RunResult run = run_moxil({"in.fa"}, scratch.path());
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderErrors, ::testing::ValuesIn(reader_errors()),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                           return std::string(info.param.name);
                         });

// The first file is read before the second: an error in the second comes
// after a clean read of the first.
TEST(BadInput, SecondFileIsCheckedToo) {
  ScratchDirectory scratch;
  write_bytes(scratch.path() + "/good.fa", fasta(">g", dwv_letters(500), "\n"));
  write_bytes(scratch.path() + "/bad.fa", ">x\n>y\n");
  RunResult run = run_moxil({"good.fa", "bad.fa"}, scratch.path());
  EXPECT_EQ(run.err, "* Error : empty file \"bad.fa\"\n");
  EXPECT_EQ(run.status, 1);
}

// Runs `arguments` once with each file content written to in.fa; returns
// the runs in order.
std::vector<RunResult> run_each(const std::vector<std::string>& contents,
                                const std::vector<std::string>& arguments) {
  std::vector<RunResult> runs;
  for (const std::string& content : contents) {
    ScratchDirectory scratch;
    write_bytes(scratch.path() + "/in.fa", content);
    runs.push_back(run_moxil(arguments, scratch.path()));
  }
  return runs;
}

// LF, CR LF and CR-only line ends, and NUL bytes scattered in the sequence
// lines, give the same results; the NUL byte is reported once.
TEST(BadInput, LineEndsAndNulBytesDoNotChangeResults) {
  const std::string letters = dwv_letters(1500);
  std::string with_nul = ">dwv part\n";
  for (size_t i = 0; i < letters.size(); i += 60)
    with_nul += letters.substr(i, 60) + std::string(1, '\0') + "\n";
  std::vector<RunResult> runs =
      run_each({fasta(">dwv part", letters, "\n"), fasta(">dwv part", letters, "\r\n"),
                fasta(">dwv part", letters, "\r"), with_nul},
               {"-d", "4", "in.fa", VDV});
  ASSERT_EQ(runs[0].status, 0) << runs[0].err;
  EXPECT_NE(runs[0].out.find("track name=\"dwv_part\" description=\"empty\"\n"),
            std::string::npos);
  EXPECT_GT(runs[0].out.size(), 100u);
  for (size_t k = 1; k < runs.size(); k++) {
    EXPECT_EQ(runs[k].status, 0) << k;
    EXPECT_EQ(runs[k].out, runs[0].out) << k;
  }
  EXPECT_EQ(mask_timing(runs[1].err), mask_timing(runs[0].err));
  EXPECT_EQ(mask_timing(runs[2].err), mask_timing(runs[0].err));
  EXPECT_EQ(mask_timing(runs[3].err),
            invalid_character("in.fa", '\0', " 0", 2, 61) + mask_timing(runs[0].err));
}

// A 100 000-character header: the record name keeps its first 1024
// characters (blanks stored as '_'), and the run goes on.
TEST(BadInput, HugeHeaderKeepsItsFirst1024Characters) {
  std::string header = ">";
  for (int i = 0; header.size() < 100001; i++) header += (i % 7 == 3) ? ' ' : char('a' + i % 26);
  std::string name = header.substr(1, 1024);
  for (char& c : name)
    if (c == ' ') c = '_';
  std::vector<RunResult> runs = run_each({fasta(header, dwv_letters(1500), "\n")},
                                         {"-d", "4", "in.fa", VDV});
  ASSERT_EQ(runs[0].status, 0) << runs[0].err.substr(0, 300);
  EXPECT_NE(runs[0].out.find("track name=\"" + name + "\" description=\"empty\"\n"),
            std::string::npos)
      << runs[0].out.substr(0, 200);
}

TEST(BadInput, DirectoryAsInput) {
  ScratchDirectory scratch;
  ASSERT_EQ(mkdir((scratch.path() + "/sub").c_str(), 0755), 0);
  RunResult run = run_moxil({"sub"}, scratch.path());
  EXPECT_EQ(run.err, "* Error : unable to open \"sub\": errno = " + std::to_string(EISDIR) + " \n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
}

TEST(BadInput, UnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  ScratchDirectory scratch;
  write_bytes(scratch.path() + "/locked.fa", ">a\nACGT\n");
  ASSERT_EQ(chmod((scratch.path() + "/locked.fa").c_str(), 0), 0);
  RunResult run = run_moxil({"locked.fa"}, scratch.path());
  EXPECT_EQ(run.err, command_line_error("Can't open file \"locked.fa\""));
  EXPECT_EQ(run.status, 1);
}

// A mutation rate that makes rho larger than any usable chain ends the run
// before the input is read.
TEST(BadInput, RhoTooLargeEndsTheRun) {
  ScratchDirectory scratch;
  RunResult run = run_moxil({"-m", "90", VDV}, scratch.path());
  EXPECT_EQ(run.err,
            "* Error : rho is larger than 1048576, please lower the mutation rate (-m) or the "
            "seed weight (-p)\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
}

// The most negative match cost has no opposite int: it becomes the largest
// int, which the statistics then refuse.
TEST(BadInput, MostNegativeMatchCost) {
  ScratchDirectory scratch;
  write_bytes(scratch.path() + "/in.fa", fasta(">part", dwv_letters(1200), "\n"));
  RunResult run = run_moxil({"-C", "-2147483648", "in.fa"}, scratch.path());
  const std::string warning = "* Warning : \"match costs are converted into positive value\" \n";
  const std::string error =
      "* Error : \"compute K is not possible, because the scores given (-C parameter) are too "
      "large\\n\" \n";
  EXPECT_EQ(run.err.substr(0, warning.size()), warning);
  ASSERT_GE(run.err.size(), error.size());
  EXPECT_EQ(run.err.substr(run.err.size() - error.size()), error);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
}

// Scores whose sums could leave 32 bits over the records' length end the run,
// also when -L spares the statistics that would refuse them.
TEST(BadInput, ScoresTooLargeForTheRecords) {
  ScratchDirectory scratch;
  write_bytes(scratch.path() + "/in.fa", fasta(">part", dwv_letters(1200), "\n"));
  const std::string error =
      "* Error : \"the scores given (-C or -G parameter) are too large for sequences of this "
      "length\\n\" \n";
  for (const char* costs : {"2147483647", "2000000,-4"}) {
    SCOPED_TRACE(costs);
    RunResult run = run_moxil({"-C", costs, "-L", "0.1,0.1", "in.fa"}, scratch.path());
    ASSERT_GE(run.err.size(), error.size());
    EXPECT_EQ(run.err.substr(run.err.size() - error.size()), error);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
  }
  RunResult fits = run_moxil({"-C", "1000000,-4", "-L", "0.1,0.1", "-d", "0", "in.fa"}, scratch.path());
  EXPECT_EQ(fits.status, 0);
}

// Values the command line accepts although they make little sense: each run
// completes. A pattern without '#' or '@' is a seed of weight 0 (every window
// has the same key); an empty pattern has span 0 and no window at all, and
// as the shortest seed it sets rho (weight 0: rho 1) and min_span 0.
struct AcceptedCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> report_lines;  // lines the run report must hold
};

void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }

const std::vector<AcceptedCase> accepted_cases = {
    {"weight_0_pattern",
     {"-p", "###-#@-##@##,---"},
     {"  seed[0]: pattern = \"---\", weight = 0 bits, span = 3 bases\n",
      "  seed[1]: pattern = \"###-#@-##@##\", weight = 18 bits, span = 12 bases\n",
      "  rho    = 1\n"}},
    {"empty_pattern",
     {"-p", "###-#@-##@##,,###--#-#--#-###"},
     {"  seed[0]: pattern = \"\", weight = 0 bits, span = 0 bases\n",
      "  seed[2]: pattern = \"###--#-#--#-###\", weight = 18 bits, span = 15 bases\n",
      "  rho    = 1\n", "  delta  = 1\n"}},
    {"windows_min_above_max", {"-W", "1000,10"}, {"  rho    = 135\n"}},
    {"windows_zero", {"-W", "0,0"}, {"  rho    = 135\n"}},
};

class AcceptedValues : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedValues, RunCompletes) {
  const AcceptedCase& c = GetParam();
  ScratchDirectory scratch;
  write_bytes(scratch.path() + "/in.fa", fasta(">part", dwv_letters(1200), "\n"));
  std::vector<std::string> arguments = c.arguments;
  for (const char* a : {"-d", "3", "in.fa", "in.fa"}) arguments.push_back(a);
  RunResult run = run_moxil(arguments, scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.compare(0, 10, "# q. start"), 0);
  for (const std::string& line : c.report_lines)
    EXPECT_NE(run.err.find(line), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Options, AcceptedValues, ::testing::ValuesIn(accepted_cases),
                         [](const ::testing::TestParamInfo<AcceptedCase>& info) {
                           return std::string(info.param.name);
                         });

// Second-file records shorter than every seed, or than the longer seed,
// are scanned without a hit; the record that can hold a seed still aligns.
TEST(BadInput, SecondFileRecordsShorterThanTheSeeds) {
  ScratchDirectory scratch;
  const std::string letters = dwv_letters(1200);
  write_bytes(scratch.path() + "/first.fa", fasta(">part", letters, "\n"));
  write_bytes(scratch.path() + "/second.fa",
              ">one\nA\n>eleven\n" + letters.substr(0, 11) + "\n>thirteen\n" +
                  letters.substr(100, 13) + "\n>whole\n" + letters + "\n");
  RunResult run = run_moxil({"-d", "2", "-r", "0", "first.fa", "second.fa"}, scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("\"second.fa\"  4 chunk(s)"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("\npart\twhole\t100.00\t1200\t"), std::string::npos) << run.out;
  for (const char* name : {"\tone\t", "\televen\t"})
    EXPECT_EQ(run.out.find(name), std::string::npos) << name;
}

struct OptionCase {
  std::vector<std::string> arguments;
  std::string message;
  std::string shown_from = "";  // a default of the usage screen that the option changed
  std::string shown_to = "";
};

void PrintTo(const OptionCase& c, std::ostream* os) {
  for (const std::string& a : c.arguments) *os << a << ' ';
}

// Option values missing or out of range, and output paths that cannot be
// created, each with a valid input file given.
const std::vector<OptionCase> option_errors = {
    {{"in.fa", "-o", "missing/dir/out.txt"}, "Can't create file \"missing/dir/out.txt\""},
    {{"-o", ".", "in.fa"}, "Can't create file \".\""},
    {{"in.fa", "-o", ""}, "Can't create file \"\""},
    {{"in.fa", "-r"}, "\"-r\" found without argument"},
    {{"in.fa", "-s"}, "\"-s\" found without argument"},
    {{"in.fa", "-e"}, "\"-e\" found without argument"},
    {{"in.fa", "-W"}, "\"-W\" found without argument"},
    {{"in.fa", "--Lambda"}, "\"--Lambda\" found without argument"},
    {{"in.fa", "-S", "2147483648"},
     "\"-S\" is not followed by an integer or by an integer outside the range"},
    {{"in.fa", "-O", "-2147483649"},
     "\"-O\" is not followed by an integer or by an integer outside the range"},
    {{"in.fa", "-s", "-1"}, "\"-s\" is followed by an integer outside the range"},
    {{"in.fa", "-s", "9"}, "\"-s\" is followed by integers outside the range"},
    {{"in.fa", "-W", "5,"}, "\"-W\" is not followed by an <int>,<int>"},
    {{"in.fa", "-W", ",5"}, "\"-W\" is not followed by an <int>,<int>"},
    {{"in.fa", "-G", "-100001,-4"}, "\"-G\" is followed by integers  outside the range"},
    {{"in.fa", "-L", "0,0.1"}, "\"-L\" is followed by integers outside the range"},
    {{"in.fa", "-L", "x,y"}, "\"-L\" is not followed by an <real>,<real>"},
    {{"in.fa", "-E", "0"},
     "\"-E\" is followed by a double outside the range",
     "(default 10)",
     "(default 0)"},
    {{"in.fa", "-p", ""}, " pattern \"\"  doesn't have any \"#\" or \"@\" symbol"},
    {{"in.fa", "-p", ",,"}, " pattern \",,\"  doesn't have any \"#\" or \"@\" symbol"},
    {{"in.fa", "-C", "1,99999999999,3"}, "\"-C\" is not followed by a list of integers"},
};

class OptionErrors : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionErrors, MessageAndStatus) {
  const OptionCase& c = GetParam();
  ScratchDirectory scratch;
  write_bytes(scratch.path() + "/in.fa", ">a\nACGTACGTACGTACGT\n");
  RunResult run = run_moxil(c.arguments, scratch.path());
  std::string usage = usage_screen();
  if (!c.shown_from.empty()) usage = replace_once(usage, c.shown_from, c.shown_to);
  EXPECT_EQ(run.err, "** ERROR:\n  " + c.message + "\n" + usage);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Values, OptionErrors, ::testing::ValuesIn(option_errors));

}  // namespace
