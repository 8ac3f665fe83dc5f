#include "driver/extensions.h"

#include <cstring>

#include "driver/options.h"
#include "driver/shard.h"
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
  return parse_shard_option(argc, argv, index, &shard_settings);
}

void write_extensions_usage(FILE* out) {
  std::fputs(
      "Extensions:\n"
      "      --format <str> standard result form, overrides -d:\n"
      "                     blast6, psl, bed, paf or maf\n"
      "      --records <spec> search only the first-file records of <spec> (1-100,205,\n"
      "               name) with the whole run's statistics and E-values\n"
      "      --save <file> write the result list to <file> instead of printing it\n"
      "      --merge <file>,<file>... print saved result lists as one run prints them\n",
      out);
}
