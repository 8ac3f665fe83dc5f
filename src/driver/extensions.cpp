#include "driver/extensions.h"

#include <climits>
#include <cstring>

#include "driver/options.h"
#include "core/config.h"
#include "output/standard_forms.h"

namespace {

void read_format(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  if (*index + 1 >= argc) command_line_error("\"", option, "\" found without argument");
  const char* name = argv[++*index];
  int form = standard_form_by_name(name);
  if (form == FORM_NONE)
    command_line_error("\"", option, "\" is not followed by blast6, psl, bed, paf or maf");
  Parameters.output_format = form;
}

}  // namespace

bool parse_extension_option(int argc, char** argv, int* index) {
  const char* a = argv[*index];
  if (std::strcmp(a, "--format") == 0) {
    read_format(argc, argv, index);
    return true;
  }
  if (std::strcmp(a, "--max-occ") == 0) {
    read_int_argument(argc, argv, index, &Parameters.max_occ, 1, INT_MAX);
    return true;
  }
  return false;
}

void write_extensions_usage(FILE* out) {
  std::fputs(
      "Extensions:\n"
      "      --format <str> standard result form, overrides -d:\n"
      "                     blast6, psl, bed, paf or maf\n"
      "      --max-occ <int> leave out of the index every seed code that occurs more\n"
      "               than <int> times in the indexed sequence (default: no limit)\n",
      out);
}
