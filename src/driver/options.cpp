/*
 * Turns one command-line option per call into program settings. parse_option tries the
 * single-number options, then the extension options, then its own chain, and the readers move the
 * shared index from the option to its value. Results go straight into Parameters and other
 * globals, so a later option overwrites an earlier one: -M also sets the gap costs and so replaces
 * those of a -G before it. Bad input ends the process through command_line_error, so the argument
 * readers return no status and their callers need no error path.
 */
#include "driver/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/config.h"
#include "core/fatal.h"
#include "driver/extensions.h"
#include "output/result_file.h"

namespace {

// Starts with the quote that closes the one printed before the option's name.
const char* const NO_ARGUMENT = "\" found without argument";

bool is_option(const char* argument, const char* short_form, const char* long_form) {
  return std::strcmp(argument, short_form) == 0 || std::strcmp(argument, long_form) == 0;
}

// Moves *index to the value of the option argv[*index]; the error names the
// option when there is no further argument.
const char* option_value(int argc, char** argv, int* index, const char* missing) {
  // The index still points at the option here, so the message can name it; it moves only once a
  // value is known to exist.
  if (*index + 1 >= argc) command_line_error("\"", argv[*index], missing);
  ++*index;
  return argv[*index];
}

// Base-10 conversion of the number at the start of `text` (0 when there is
// none); false when the number does not fit a 32-bit int.
bool convert_int(const char* text, int* value) {
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  long converted = std::strtol(text, nullptr, 10);
  // Where long has 64 bits, 3000000000 converts without ERANGE and the int limits reject it; where
  // long has 32 bits, ERANGE does.
  if (errno == ERANGE || converted < INT_MIN || converted > INT_MAX) return false;
  *value = static_cast<int>(converted);
  return true;
}

// Reads "<long>,<long>" from the start of `text`; later characters are ignored.
bool scan_long_pair(const char* text, long* first, long* second) {
  char* end = nullptr;
  *first = std::strtol(text, &end, 10);
  // end == text means that no number was read, as in ",5"; the second test refuses "12;5", where
  // the number is not followed by a comma.
  if (end == text || *end != ',') return false;
  const char* rest = end + 1;
  *second = std::strtol(rest, &end, 10);
  return end != rest;
}

// Reads "<double>,<double>" from the start of `text`.
bool scan_double_pair(const char* text, double* first, double* second) {
  char* end = nullptr;
  *first = std::strtod(text, &end);
  if (end == text || *end != ',') return false;
  const char* rest = end + 1;
  *second = std::strtod(rest, &end);
  return end != rest;
}

// Both ends are included. A NaN, which strtod can return for "nan", fails both comparisons and so
// counts as out of range.
bool in_range(double value, double min, double max) { return value >= min && value <= max; }

void read_sort(int argc, char** argv, int* index) {
  // Kept now because the reader moves *index on to the value.
  const char* option = argv[*index];
  read_int_argument(argc, argv, index, &Parameters.sort_code, 0, 89);
  // The code packs two digits: 52 gives sort_group 5 and units 2. The range 0 to 89 limits the
  // tens to 8, and a units digit of 9 is refused below, so 49 is an error.
  int units = Parameters.sort_code % 10;
  Parameters.sort_group = Parameters.sort_code / 10;
  if (units == 9) command_line_error("\"", option, "\" is followed by integers outside the range");
}

void open_output(int argc, char** argv, int* index) {
  const char* name = option_value(argc, argv, index, "\" found without filename");
  FILE* file = OpenResultFile(name);  // a temporary file, put in place at the end
  if (file == nullptr) command_line_error("Can't create file \"", name, "\"");
  output_file = file;
}

// Copies one preset row, four substitution costs and two gap costs, over the current ones. The
// costs and the cleared full_matrix_given must be in place before ComputeSubstitutionMatrix, which
// takes no arguments.
void select_matrix(int argc, char** argv, int* index) {
  ParametersRecord& p = Parameters;
  read_int_argument(argc, argv, index, &p.matrix_preset, 0, 4);
  const int* costs = p.matrix_presets[p.matrix_preset];
  p.cost_match = costs[0];
  p.cost_transversion = costs[1];
  p.cost_transition = costs[2];
  p.cost_other = costs[3];
  p.gap_open = p.gap_presets[p.matrix_preset][0];
  p.gap_extend = p.gap_presets[p.matrix_preset][1];
  full_matrix_given = 0;
  ComputeSubstitutionMatrix();
}

// Goes towards the negative side because each positive int has a negative counterpart, while
// INT_MIN has no positive one.
int negative(int value) { return value < 0 ? value : -value; }

// -C with 1 to 4 values: signs made right, missing costs filled in, matrix rebuilt.
void apply_costs(int count) {
  ParametersRecord& p = Parameters;
  if (p.cost_match < 0) {
    std::fputs("* Warning : \"match costs are converted into positive value\" \n", stderr);
    p.cost_match = p.cost_match == INT_MIN ? INT_MAX : -p.cost_match;  // the nearest int
  }
  // One positive cost is enough to trigger the warning, but costs that are already negative or
  // zero keep their value.
  if (p.cost_transversion > 0 || p.cost_transition > 0 || p.cost_other > 0) {
    std::fputs(
        "* Warning : \"mismatch costs (transition/transversion/other) are converted into "
        "negative values\" \n",
        stderr);
    p.cost_transversion = negative(p.cost_transversion);
    p.cost_transition = negative(p.cost_transition);
    p.cost_other = negative(p.cost_other);
  }
  full_matrix_given = 0;
  // Filling in comes after the sign changes: "-C -5" first makes the match cost 5, then sets the
  // three mismatch costs to -5. With two values, "5,-4" gives -4 to all mismatches. With three,
  // the last cost copies the transversion cost, not the transition cost. Four values need no
  // filling.
  if (count == 1) p.cost_transversion = p.cost_transition = p.cost_other = -p.cost_match;
  if (count == 2) p.cost_transition = p.cost_other = p.cost_transversion;
  if (count == 3) p.cost_other = p.cost_transversion;
  ComputeSubstitutionMatrix();
}

void read_costs(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  const char* element = option_value(argc, argv, index, NO_ARGUMENT);
  // The order of this table is the order of the values on the command line: match, transversion,
  // transition, other.
  int* cost_fields[4] = {&Parameters.cost_match, &Parameters.cost_transversion,
                         &Parameters.cost_transition, &Parameters.cost_other};
  int values[16];
  int count = 0;
  for (;;) {
    // Tested before the conversion writes, so a 17th value ends the process instead of landing
    // past the end of values.
    if (count == 16) command_line_error(" -\"", option, "\" has too many arguments");
    // The conversion stops at the comma by itself, so the list needs no splitting or copying.
    if (!convert_int(element, &values[count]))
      command_line_error("\"", option, "\" is not followed by a list of integers");
    // The total is not known yet, so the first four values go to the cost fields even when the
    // list turns out to hold 16.
    if (count < 4) *cost_fields[count] = values[count];
    count++;
    const char* comma = std::strchr(element, ',');
    if (comma == nullptr) break;
    element = comma + 1;
  }
  // 16 values form a full matrix and 1 to 4 are costs; 5 to 15 are refused.
  if (count == 16)
    ComputeFullSubstitutionMatrix(values);
  else if (count > 4)
    command_line_error(" -\"", option, "\" has an incorrect number of arguments");
  else
    apply_costs(count);
}

void read_gaps(int argc, char** argv, int* index) {
  ParametersRecord& p = Parameters;
  read_int_pair_argument(argc, argv, index, &p.gap_open, -100000, 100000, &p.gap_extend, -100000,
                         100000);
  // One positive gap cost sends both through negative(), which leaves the other alone if it is
  // already below zero: "5,-2" becomes -5 and -2.
  if (p.gap_open > 0 || p.gap_extend > 0) {
    std::fputs("* Warning : \"gaps costs are converted into negative values\" \n", stderr);
    p.gap_open = negative(p.gap_open);
    p.gap_extend = negative(p.gap_extend);
  }
}

void read_lambda(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  const char* text = option_value(argc, argv, index, NO_ARGUMENT);
  double lambda = 0.0;
  double k = 0.0;
  if (!scan_double_pair(text, &lambda, &k))
    command_line_error("\"", option, "\" is not followed by an <real>,<real>");
  // The lower limit shuts out zero and negative values. Parameters is written after both values
  // have passed.
  if (!in_range(lambda, 1e-9, 1e9) || !in_range(k, 1e-9, 1e9))
    command_line_error("\"", option, "\" is followed by integers outside the range");
  Parameters.Lambda = lambda;
  Parameters.K = k;
}

void read_patterns(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  const char* piece = option_value(argc, argv, index, "\" found without motif");
  // piece is still the whole argument at this point, so the symbol may be in any of the
  // comma-separated seeds.
  if (std::strchr(piece, '#') == nullptr && std::strchr(piece, '@') == nullptr)
    command_line_error(" pattern \"", piece, "\"  doesn't have any \"#\" or \"@\" symbol");
  // The old seeds are replaced, not added to. Entries of gp_motif must come from malloc or be
  // null, because they are freed here.
  for (int i = 0; i < nbseeds; i++) {
    std::free(gp_motif[i]);
    gp_motif[i] = nullptr;
  }
  nbseeds = 0;
  for (;;) {
    const char* comma = std::strchr(piece, ',');
    // "##-#,#@#" gives a first piece of length 4, up to the comma, and a second of length 3, up to
    // the end of the string. strndup adds the terminator to each copy.
    size_t length = comma != nullptr ? static_cast<size_t>(comma - piece) : std::strlen(piece);
    gp_motif[nbseeds] = strndup(piece, length);
    if (gp_motif[nbseeds] == nullptr) allocation_error("gp_motif", "parse_option()");
    nbseeds++;
    if (comma == nullptr) break;
    // Reached only when another piece follows, so exactly MAX_SEEDS seeds are accepted and the
    // next write stays inside the table.
    if (nbseeds == MAX_SEEDS) command_line_error(" pattern \"", option, "\" has too many seeds");
    piece = comma + 1;
  }
  // The spans and weights still describe the old seeds until this call.
  PrepareSeeds();
}

[[noreturn]] void version() {
  std::fputs("version 1.14\n", stderr);
  std::fflush(nullptr);
  std::exit(0);
}

// Options that take one value read by the integer or double reader.
bool read_number_option(int argc, char** argv, int* index) {
  ParametersRecord& p = Parameters;
  const char* a = argv[*index];
  if (is_option(a, "-d", "--display")) {
    read_int_argument(argc, argv, index, &p.display_mode, 0, 5);
  } else if (is_option(a, "-r", "--reverse")) {
    read_int_argument(argc, argv, index, &p.strand_mode, 0, 2);
  } else if (is_option(a, "-T", "--Tandems")) {
    read_int_argument(argc, argv, index, &p.tandem_distance, 0, INT_MAX);
  } else if (is_option(a, "-O", "--nbO")) {
    read_int_argument(argc, argv, index, &p.output_limit, 1, INT_MAX);
  } else if (is_option(a, "-S", "--nbs")) {
    read_int_argument(argc, argv, index, &selected_chunk, 0, INT_MAX);
  } else if (is_option(a, "-X", "--Xdrop")) {
    read_int_argument(argc, argv, index, &p.xdrop, 0, 100);
  } else if (is_option(a, "-E", "--Expectation")) {
    read_double_argument(argc, argv, index, &p.evalue, 1e-100, 1e10);
  } else if (is_option(a, "-w", "--window")) {
    read_double_argument(argc, argv, index, &p.window_coef, 0.0, 1e16);
  } else if (is_option(a, "-c", "--hitcriterion")) {
    read_int_argument(argc, argv, index, &p.hit_criterion, 1, 2);
  } else if (is_option(a, "-e", "--entropy")) {
    read_double_argument(argc, argv, index, &p.min_entropy, 0.0, 6.0);
  } else if (is_option(a, "-t", "--trim")) {
    read_double_argument(argc, argv, index, &p.trim, 0.0, 1e100);
  } else if (is_option(a, "-m", "--mutations")) {
    read_int_argument(argc, argv, index, &p.mutation_pct, 0, 99);
  } else if (is_option(a, "-a", "--alpha")) {
    read_int_argument(argc, argv, index, &p.alpha_pct, 1, 99);
  } else if (is_option(a, "-i", "--indels")) {
    read_int_argument(argc, argv, index, &p.indel_pct, 0, 100);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void parse_option(int argc, char** argv, int* index) {
  // Taken before any reader moves *index, and used again for the error at the end of the chain.
  const char* a = argv[*index];
  if (is_option(a, "-h", "--help")) usage(0);
  if (is_option(a, "-v", "--version")) version();
  // A true result means that the option and its value have been consumed, so the remaining
  // comparisons are skipped.
  if (read_number_option(argc, argv, index)) return;
  if (parse_extension_option(argc, argv, index)) return;
  if (is_option(a, "-l", "--lowercase"))
    lowercase_masked = 1;
  else if (is_option(a, "-s", "--sort"))
    read_sort(argc, argv, index);
  else if (is_option(a, "-o", "--output"))
    open_output(argc, argv, index);
  else if (is_option(a, "-M", "--Matrix"))
    select_matrix(argc, argv, index);
  else if (is_option(a, "-C", "--Costs"))
    read_costs(argc, argv, index);
  else if (is_option(a, "-G", "--Gaps"))
    read_gaps(argc, argv, index);
  else if (is_option(a, "-L", "--Lambda"))
    read_lambda(argc, argv, index);
  else if (is_option(a, "-W", "--Windows"))
    read_int_pair_argument(argc, argv, index, &Parameters.window_min, 0, INT_MAX,
                           &Parameters.window_max, 0, INT_MAX);
  else if (is_option(a, "-p", "--pattern"))
    read_patterns(argc, argv, index);
  else
    command_line_error("\"", a, "\" is not a valid argument");
}

void read_int_argument(int argc, char** argv, int* index, int* destination, int min, int max) {
  const char* option = argv[*index];
  const char* text = option_value(argc, argv, index, NO_ARGUMENT);
  int value = 0;
  if (!convert_int(text, &value))
    command_line_error("\"", option,
                       "\" is not followed by an integer or by an integer outside the range");
  *destination = value;
  // The value is already stored at this point, but a value out of range ends the process, so the
  // search does not run with it.
  if (value < min || value > max)
    command_line_error("\"", option, "\" is followed by an integer outside the range");
}

void read_double_argument(int argc, char** argv, int* index, double* destination, double min,
                          double max) {
  const char* option = argv[*index];
  const char* text = option_value(argc, argv, index, NO_ARGUMENT);
  errno = 0;
  double value = std::strtod(text, nullptr);
  // ERANGE covers numbers too large for a double and can also report ones too close to zero, such
  // as 1e-400.
  if (errno == ERANGE) command_line_error("\"", option, "\" is not followed by a double");
  *destination = value;
  if (!in_range(value, min, max))
    command_line_error("\"", option, "\" is followed by a double outside the range");
}

void read_int_pair_argument(int argc, char** argv, int* index, int* first, int min1, int max1,
                            int* second, int min2, int max2) {
  const char* option = argv[*index];
  const char* text = option_value(argc, argv, index, NO_ARGUMENT);
  long value1 = 0;
  long value2 = 0;
  if (!scan_long_pair(text, &value1, &value2))
    command_line_error("\"", option, "\" is not followed by an <int>,<int>");
  // Compared as long, before the casts: with a 64-bit long, 4294967297 cast to int first would
  // typically turn into 1 and pass.
  if (value1 < min1 || value1 > max1 || value2 < min2 || value2 > max2)
    command_line_error("\"", option, "\" is followed by integers  outside the range");
  *first = static_cast<int>(value1);
  *second = static_cast<int>(value2);
}

// Works on the globals gp_motif and nbseeds, and must run again whenever the seeds change. Running
// it twice gives the same spans and weights, since a rewritten '-' stays '-'.
void PrepareSeeds() {
  // Starting values that the first seed replaces; with no seeds they stay as they are.
  max_span = 0;
  min_span = INT_MAX;
  for (int i = 0; i < nbseeds; i++) {
    span[i] = 0;
    bitweight[i] = 0;
    // '#' adds 2 to the weight, '@' adds 1 and any other character adds nothing and becomes '-'.
    // Each character counts in the span, so "##-#" has span 4 and weight 6. The motif is changed
    // in place and must be writable.
    for (char* c = gp_motif[i]; *c != '\0'; c++) {
      if (*c == '#')
        bitweight[i] += 2;
      else if (*c == '@')
        bitweight[i] += 1;
      else
        *c = '-';
      span[i]++;
    }
    if (span[i] > max_span) max_span = span[i];
    if (span[i] < min_span) min_span = span[i];
  }
  // Inserts seed j into the sorted seeds before it by swapping: spans 6,4,5 become 4,6,5 and then
  // 4,5,6. Motif, span and weight are parallel arrays, so they must be swapped together. Seeds of
  // equal span may change their relative order.
  for (int j = 1; j < nbseeds; j++) {
    for (int k = 0; k < j; k++) {
      if (span[j] < span[k]) {
        std::swap(gp_motif[j], gp_motif[k]);
        std::swap(span[j], span[k]);
        std::swap(bitweight[j], bitweight[k]);
      }
    }
  }
}

[[noreturn]] void usage(int status) {
  write_usage(stderr);
  std::fflush(nullptr);
  std::exit(status);
}

// The parts are joined without separators, so callers supply their own quotes and spaces. Callers
// rely on this not returning: they use the checked value straight afterwards.
[[noreturn]] void command_line_error(const char* part1, const char* part2, const char* part3) {
  std::fprintf(stderr, "** ERROR:\n  %s%s%s\n", part1, part2, part3);
  usage(EXIT_ERROR);
}
