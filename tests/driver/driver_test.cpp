// Unit tests of the parameter record, the substitution matrix, the option
// readers and the seed table.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "driver/feature.h"
#include "driver/options.h"
#include "core/config.h"
#include "postproc/sort.h"

namespace {

// Copied before the tests run and put back by SetUp, so options parsed in one test do not carry
// over into the next.
const ParametersRecord initial_parameters = Parameters;

// Letter codes by letter.
int code(char letter) {
  // The code of a letter is its position in the alphabet string. The letter must occur there,
  // since strchr gives null otherwise.
  return static_cast<int>(std::strchr(Parameters.alphabet, letter) - Parameters.alphabet);
}

int score(char first, char second) { return substitution_matrix[code(first)][code(second)]; }

// Resets the global option state before each test, because the parser writes to globals and not to
// an object of its own.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Parameters = initial_parameters;
    // Has to be cleared before the matrix is computed, because that computation only raises the
    // maximum and a larger value from an earlier test would stay.
    max_abs_score = 0;
    full_matrix_given = 0;
    lowercase_masked = 0;
    selected_chunk = 0;
    // The table is allocated once and then refilled for later tests.
    if (substitution_matrix == nullptr) substitution_matrix = int_directtable(32, 32);
    ComputeSubstitutionMatrix();
    CreateDefaultSeeds();
  }

  // Hands every argument to the option parser, as the driver does.
  static void parse(std::vector<std::string> arguments) {
    // Stands in for the program name in argv[0]; the loop below starts at 1. It must be inserted
    // before the pointers are collected, as the insertion can move the strings.
    arguments.insert(arguments.begin(), "moxil");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    int argc = static_cast<int>(argv.size());
    // The parser gets the address of i so that it can step over the value belonging to an option.
    for (int i = 1; i < argc; i++) parse_option(argc, argv.data(), &i);
  }

  static std::string parse_stderr(const std::vector<std::string>& arguments) {
    ::testing::internal::CaptureStderr();
    parse(arguments);
    return ::testing::internal::GetCapturedStderr();
  }
};

// Case makes no difference and U scores as T. N does not match even itself. R against A and C
// against Y get the transition cost of -3, while R against Y gets the transversion cost of -4.
TEST_F(DriverTest, DefaultMatrix) {
  struct Case {
    char first, second;
    int expected;
  } cases[] = {{'A', 'A', 5},  {'A', 'G', -3}, {'A', 'C', -4}, {'A', 'N', -4},
               {'a', 'A', 5},  {'U', 'A', -4}, {'U', 'T', 5},  {'u', 'u', 5},
               {'R', 'A', -3}, {'R', 'R', 5},  {'R', 'Y', -4}, {'N', 'N', -4},
               {'t', 'U', 5},  {'c', 'y', -3}, {'G', 'u', -4}};
  for (const Case& c : cases)
    EXPECT_EQ(score(c.first, c.second), c.expected) << c.first << ":" << c.second;
  EXPECT_EQ(Parameters.gap_open, -16);
  EXPECT_EQ(Parameters.gap_extend, -4);
  EXPECT_EQ(max_abs_score, 5);
}

TEST_F(DriverTest, MatrixPresetZero) {
  parse({"-M", "0"});
  const ParametersRecord& p = Parameters;
  EXPECT_EQ(p.cost_match, 1);
  EXPECT_EQ(p.cost_transversion, -3);
  EXPECT_EQ(p.cost_transition, -2);
  EXPECT_EQ(p.cost_other, -3);
  EXPECT_EQ(p.gap_open, -8);
  EXPECT_EQ(p.gap_extend, -2);
  EXPECT_EQ(score('A', 'A'), 1);
  EXPECT_EQ(score('A', 'G'), -2);
  EXPECT_EQ(score('N', 'A'), -3);
  // SetUp left the maximum at 5, and the largest magnitude in this preset is 3.
  EXPECT_EQ(max_abs_score, 5);  // only ever raised
}

// The sixteen values are read row by row in the order A, C, G, T, so the second is A:C and the
// last is T:T. Cells involving N get minus the maximum known when they are written, which is why
// A:N and N:A differ.
TEST_F(DriverTest, SixteenValueMatrixUsesTheRunningMaximum) {
  // A:C is 7, T:T is 9: row A is written while the maximum is 7, row N after T:T.
  std::string text = parse_stderr({"-C", "2,7,1,1,1,2,1,1,1,1,2,1,1,1,1,9"});
  EXPECT_EQ(text, "");  // no sign warning for positive mismatch values
  EXPECT_EQ(full_matrix_given, 1);
  EXPECT_EQ(Parameters.cost_match, 2);
  EXPECT_EQ(Parameters.cost_transversion, 7);
  EXPECT_EQ(Parameters.cost_transition, 1);
  EXPECT_EQ(Parameters.cost_other, 1);
  EXPECT_EQ(score('A', 'C'), 7);
  EXPECT_EQ(score('R', 'Y'), 7);  // R reads as A, Y as C
  EXPECT_EQ(score('T', 't'), 9);
  EXPECT_EQ(score('A', 'N'), -7);
  EXPECT_EQ(score('N', 'A'), -9);
  EXPECT_EQ(max_abs_score, 9);
  // Codes 7 and 23 must behave exactly like code 3, both as row and as column.
  for (int j = 0; j < 32; j++) {
    for (int u : {7, 23}) {
      EXPECT_EQ(substitution_matrix[u][j], substitution_matrix[3][j]) << u << "," << j;
      EXPECT_EQ(substitution_matrix[j][u], substitution_matrix[j][3]) << j << "," << u;
    }
  }
}

TEST_F(DriverTest, MostNegativeCostRaisesTheMaximumToTheLargestInt) {
  // The magnitude of -2147483648 is one more than an int can hold, so the maximum settles at
  // INT_MAX while the cell keeps the given value.
  parse({"-C", "5,-2147483648"});
  EXPECT_EQ(score('A', 'C'), INT_MIN);
  EXPECT_EQ(max_abs_score, INT_MAX);
  // In the 16-value fill the cells after it score minus the raised maximum.
  parse({"-C", "-2147483648,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"});
  EXPECT_EQ(score('A', 'A'), INT_MIN);
  EXPECT_EQ(score('A', 'N'), -INT_MAX);
}

TEST_F(DriverTest, CostsAndGaps) {
  // A single value sets the match score, and its negative becomes the cost of all three kinds of
  // mismatch.
  parse({"-C", "5"});
  EXPECT_EQ(Parameters.cost_transversion, -5);
  EXPECT_EQ(Parameters.cost_transition, -5);
  EXPECT_EQ(Parameters.cost_other, -5);
  EXPECT_EQ(score('A', 'G'), -5);

  // Two values with the wrong signs: each is flipped with its own warning, and the second serves
  // all three mismatch costs.
  std::string warnings = parse_stderr({"-C", "-5,4"});
  EXPECT_EQ(warnings,
            "* Warning : \"match costs are converted into positive value\" \n"
            "* Warning : \"mismatch costs (transition/transversion/other) are converted into "
            "negative values\" \n");
  EXPECT_EQ(Parameters.cost_match, 5);
  EXPECT_EQ(Parameters.cost_transversion, -4);
  EXPECT_EQ(Parameters.cost_transition, -4);
  EXPECT_EQ(Parameters.cost_other, -4);

  // The third value changes transitions only; cost_other keeps following the transversion cost.
  parse({"--Costs", "5,-4,-2"});
  EXPECT_EQ(Parameters.cost_transition, -2);
  EXPECT_EQ(Parameters.cost_other, -4);
  EXPECT_EQ(score('A', 'G'), -2);
  // Up to three costs leave this flag at 0; the sixteen-value form sets it.
  EXPECT_EQ(full_matrix_given, 0);

  EXPECT_EQ(parse_stderr({"-G", "10,2"}),
            "* Warning : \"gaps costs are converted into negative values\" \n");
  EXPECT_EQ(Parameters.gap_open, -10);
  EXPECT_EQ(Parameters.gap_extend, -2);
  parse({"-G", "-10,-2"});
  EXPECT_EQ(Parameters.gap_open, -10);
}

// Numbers are read as atoi and atof would: leading blanks and a plus sign are accepted, trailing
// letters are ignored, and text without a number gives 0. A window minimum of 5 above a maximum of
// 3 is stored as given.
TEST_F(DriverTest, ConversionsFollowTheStandardFunctions) {
  parse({"-d", "x", "-X", "30abc", "-E", " 1e-5", "-O", "+12", "-W", "5,3xyz", "-w", "abc"});
  const ParametersRecord& p = Parameters;
  EXPECT_EQ(p.display_mode, 0);
  EXPECT_EQ(p.xdrop, 30);
  EXPECT_DOUBLE_EQ(p.evalue, 1e-5);
  EXPECT_EQ(p.output_limit, 12);
  EXPECT_EQ(p.window_min, 5);
  EXPECT_EQ(p.window_max, 3);
  EXPECT_EQ(p.window_coef, 0.0);

  // The -l option takes no value, so the -r after it must still be read as an option.
  parse({"--display", "3", "-L", "0.2,0.05", "-S", "4", "-l", "-r", "0", "-c", "1", "-e", "6",
         "-t", "0", "-m", "99", "-a", "1", "-i", "100", "-T", "0"});
  EXPECT_EQ(p.display_mode, 3);
  EXPECT_DOUBLE_EQ(p.Lambda, 0.2);
  EXPECT_DOUBLE_EQ(p.K, 0.05);
  EXPECT_EQ(selected_chunk, 4);
  EXPECT_EQ(lowercase_masked, 1);
  EXPECT_EQ(p.strand_mode, 0);
  EXPECT_EQ(p.hit_criterion, 1);
  EXPECT_EQ(p.min_entropy, 6.0);
  EXPECT_EQ(p.mutation_pct, 99);
  EXPECT_EQ(p.alpha_pct, 1);
  EXPECT_EQ(p.indel_pct, 100);
  EXPECT_EQ(p.tandem_distance, 0);
}

// The tens digit of the code is stored as sort_group, so 45 gives 4. Code 8 has no tens digit and
// selects no chunk order, whereas 88 does.
TEST_F(DriverTest, SortCodeSelectsKeyAndRecordOrder) {
  EXPECT_EQ(sortKeyFor(Parameters.sort_code), keyScore);
  EXPECT_EQ(chunkOrderFor(Parameters.sort_code), chunkKeySecond);
  parse({"-s", "45"});
  EXPECT_EQ(Parameters.sort_code, 45);
  EXPECT_EQ(Parameters.sort_group, 4);
  EXPECT_EQ(sortKeyFor(Parameters.sort_code), keySecondPosition);
  EXPECT_EQ(chunkOrderFor(Parameters.sort_code), chunkKeyFirst);
  parse({"--sort", "8"});
  EXPECT_EQ(sortKeyFor(Parameters.sort_code), keySecondIdentity);
  EXPECT_EQ(chunkOrderFor(Parameters.sort_code), nullptr);
  parse({"-s", "88"});
  EXPECT_EQ(chunkOrderFor(Parameters.sort_code), chunkKeyBoth);
}

// A '#' weighs 2, an '@' weighs 1 and a gap nothing, so three '#' and one '@' give 7. The span
// counts gaps too.
TEST_F(DriverTest, PatternsAreRewrittenWeighedAndSortedBySpan) {
  parse({"-p", "##_#@"});
  ASSERT_EQ(nbseeds, 1);
  EXPECT_STREQ(gp_motif[0], "##-#@");
  EXPECT_EQ(span[0], 5);
  EXPECT_EQ(bitweight[0], 7);

  parse({"--pattern", "##@#-#,###"});
  ASSERT_EQ(nbseeds, 2);
  EXPECT_STREQ(gp_motif[0], "###");
  EXPECT_EQ(span[0], 3);
  EXPECT_EQ(bitweight[0], 6);
  EXPECT_STREQ(gp_motif[1], "##@#-#");
  EXPECT_EQ(bitweight[1], 9);
  EXPECT_EQ(min_span, 3);
  EXPECT_EQ(max_span, 6);

  // The exchange loop: spans 5, 5, 3 end as 3, the second 5, the first 5.
  parse({"-p", "#a#b#,##x##,#@#"});
  ASSERT_EQ(nbseeds, 3);
  EXPECT_STREQ(gp_motif[0], "#@#");
  EXPECT_STREQ(gp_motif[1], "##-##");
  EXPECT_STREQ(gp_motif[2], "#-#-#");

  // Empty pieces and pieces without '#' are kept.
  parse({"-p", "#,,--"});
  ASSERT_EQ(nbseeds, 3);
  EXPECT_EQ(span[0], 0);
  EXPECT_EQ(bitweight[0], 0);
  EXPECT_EQ(min_span, 0);
  EXPECT_EQ(max_span, 2);

  // Builds a list of exactly MAX_SEEDS patterns, the largest count tried here, and expects all to
  // be kept.
  std::string many = "#";
  for (int i = 1; i < MAX_SEEDS; i++) many += ",#";
  parse({"-p", many});
  EXPECT_EQ(nbseeds, MAX_SEEDS);
}

TEST_F(DriverTest, LetterTables) {
  const ParametersRecord& p = Parameters;
  EXPECT_EQ(p.complement_code[code('K')], code('M'));
  EXPECT_EQ(p.complement_code[code('W')], code('W'));
  EXPECT_EQ(p.complement_code[code('S')], code('S'));
  EXPECT_EQ(p.complement_code[code('v')], code('b'));
  EXPECT_EQ(p.complement_code[code('u')], code('a'));
  EXPECT_EQ(p.complement_code[code('g')], code('c'));
  // The two halves of the alphabet lie 16 codes apart: a complement stays within its half, while
  // both halves share the same letter_code and letter_masked values.
  for (int c = 0; c < 16; c++) {
    EXPECT_EQ(p.complement_code[c + 16], p.complement_code[c] + 16) << c;
    EXPECT_EQ(p.letter_code[c + 16], p.letter_code[c]) << c;
    EXPECT_EQ(p.letter_masked[c + 16], p.letter_masked[c]) << c;
  }
  // Even codes are purines and odd ones pyrimidines, so equal parity separates transitions from
  // transversions, for R and Y as well.
  EXPECT_EQ(p.letter_code[code('R')] % 2, 0);
  EXPECT_EQ(p.letter_code[code('Y')] % 2, 1);
  EXPECT_EQ(p.letter_code[code('U')], 3);
}

// The row pointers come first and the cells follow in the same allocation, so one free releases a
// whole table and a row can be indexed past its end into the next.
TEST_F(DriverTest, DirectTablesAreOneBlock) {
  int** t = int_directtable(3, 5);
  double** d = double_directtable(2, 4);
  for (int i = 0; i < 3; i++) EXPECT_EQ(t[i], reinterpret_cast<int*>(t + 3) + 5 * i);
  for (int i = 0; i < 2; i++) EXPECT_EQ(d[i], reinterpret_cast<double*>(d + 2) + 4 * i);
  t[2][4] = 7;
  d[1][3] = 0.5;
  // Row 2, column 4 of a table five wide is cell 2 * 5 + 4 = 14 counted from the start.
  EXPECT_EQ(t[0][14], 7);
  EXPECT_EQ(d[0][7], 0.5);
  std::free(t);
  std::free(d);
}

TEST_F(DriverTest, NewContextIsZeroed) {
  Feature* f = nullptr;
  InitFeature(&f);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->diag_shift, 0);
  EXPECT_EQ(f->min_score, 0);
  EXPECT_EQ(f->ma_first, nullptr);
  EXPECT_EQ(f->ma_last, nullptr);
  EXPECT_EQ(f->cpu.postproc, 0);
  EXPECT_EQ(f->counters.nb_align_linked, 0);
  ASSERT_NE(f->buffer01, nullptr);
  EXPECT_EQ(f->buffer01[0], 0);
  // Index BUFFER01_SIZE itself is read, so the buffer must hold at least one element more than
  // that constant.
  EXPECT_EQ(f->buffer01[BUFFER01_SIZE], 0);
  for (int k = 0; k < 32; k++) EXPECT_EQ(f->counters.MAcount[k], 0);
  ASSERT_NE(f->trinuc.pairs, nullptr);
  f->trinuc.pairs[63][63] = 1;
  // The pairs table is contiguous as well: 63 * 64 + 63 is 4095, its last cell.
  EXPECT_EQ(f->trinuc.pairs[0][64 * 64 - 1], 1);

  f->cpu.mark = cpu_clock_us();
  // Writing through a volatile keeps the loop from being optimised away, so there is some
  // processor time to charge.
  volatile double sink = 0;
  for (int i = 0; i < 2000000; i++) sink = sink + i * 0.5;
  charge_cpu(&f->cpu, &f->cpu.align);
  EXPECT_GE(f->cpu.align, 0);
  EXPECT_GE(f->cpu.mark, f->cpu.align);
}

}  // namespace

namespace {

// Returns an empty string when the file cannot be opened, so a caller has to check for that before
// comparing.
std::string read_text(const std::string& path) {
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

std::string usage_text() {
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  write_usage(out);
  // The stream must be closed before text and length are used, because open_memstream settles both
  // only on a flush or close. The buffer then belongs to the caller, who frees it.
  std::fclose(out);
  std::string result(text, length);
  std::free(text);
  return result;
}

std::string fixture(const char* name) {
  // The path is built from the location of this source file, not from the working directory, so
  // the source tree must still be where it was compiled.
  std::string here = __FILE__;
  return read_text(here.substr(0, here.rfind('/')) + "/../e2e/data/" + name);
}

TEST_F(DriverTest, UsageScreenShowsTheValuesInForce) {
  std::string expected = fixture("usage.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(usage_text(), expected);

  parse({"-X", "30", "-M", "0"});  // the preset rows and "(default 3)" are fixed text
  std::string changed = expected;
  // Both strings are 12 characters long, so the layout around the value does not move. Only the
  // first occurrence is replaced.
  changed.replace(changed.find("(default 25)"), 12, "(default 30)");
  EXPECT_EQ(usage_text(), changed);
}

}  // namespace

namespace {

// The values differ from the defaults checked above, such as a match score of 2 instead of 5, so a
// long form that was ignored would show up.
TEST_F(DriverTest, LongFormsAreRecognised) {
  parse({"--reverse", "1", "--lowercase", "--sort", "12", "--Tandems", "3", "--nbO", "9",
         "--nbs", "2", "--Matrix", "1", "--Gaps", "-7,-1", "--Xdrop", "11", "--Expectation",
         "0.5", "--Lambda", "0.3,0.1", "--Windows", "10,20", "--window", "4", "--pattern", "#@#",
         "--hitcriterion", "1", "--entropy", "1.5", "--trim", "0.01", "--mutations", "20",
         "--alpha", "7", "--indels", "9"});
  const ParametersRecord& p = Parameters;
  EXPECT_EQ(p.strand_mode, 1);
  EXPECT_EQ(lowercase_masked, 1);
  EXPECT_EQ(sortKeyFor(p.sort_code), keyMutualInformation);
  EXPECT_EQ(p.sort_group, 1);
  EXPECT_EQ(p.tandem_distance, 3);
  EXPECT_EQ(p.output_limit, 9);
  EXPECT_EQ(selected_chunk, 2);
  EXPECT_EQ(p.matrix_preset, 1);
  EXPECT_EQ(p.cost_match, 2);
  EXPECT_EQ(p.gap_open, -7);  // -G came after -M
  EXPECT_EQ(p.gap_extend, -1);
  EXPECT_EQ(p.xdrop, 11);
  EXPECT_EQ(p.evalue, 0.5);
  EXPECT_EQ(p.Lambda, 0.3);
  EXPECT_EQ(p.K, 0.1);
  EXPECT_EQ(p.window_min, 10);
  EXPECT_EQ(p.window_max, 20);
  EXPECT_EQ(p.window_coef, 4.0);
  EXPECT_STREQ(gp_motif[0], "#@#");
  EXPECT_EQ(p.hit_criterion, 1);
  EXPECT_EQ(p.min_entropy, 1.5);
  EXPECT_EQ(p.trim, 0.01);
  EXPECT_EQ(p.mutation_pct, 20);
  EXPECT_EQ(p.alpha_pct, 7);
  EXPECT_EQ(p.indel_pct, 9);

  // Since p refers to the global record, it shows these new costs without being fetched again.
  parse({"--Costs", "6,-5"});
  EXPECT_EQ(p.cost_match, 6);
  EXPECT_EQ(p.cost_other, -5);
}

}  // namespace
