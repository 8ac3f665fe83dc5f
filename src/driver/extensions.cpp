/*
 * Recognises the added long options and stores their values in globals. parse_extension_option
 * compares the current argument with three names and passes any other to parse_shard_option, whose
 * answer becomes its own. check_dotplot_file looks at the streams as they are when it is called,
 * so it has to run after the options that choose them have been read.
 */
#include "driver/extensions.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "driver/options.h"
#include "driver/shard.h"
#include "core/config.h"
#include "output/standard_forms.h"

namespace {

void read_format(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  if (*index + 1 >= argc) command_line_error("\"", option, "\" found without argument");
  // With --format at index 3, the name is read from index 4 and *index stays at 4, the option's
  // last argument.
  const char* name = argv[++*index];
  int form = standard_form_by_name(name);
  if (form == FORM_NONE)
    command_line_error("\"", option, "\" is not followed by blast6, psl, bed, paf or maf");
  Parameters.output_format = form;
}

// Opened at once, as -o opens its file; a later --dotplot replaces it.
void open_dotplot(int argc, char** argv, int* index) {
  if (*index + 1 >= argc) command_line_error("\"", argv[*index], "\" found without filename");
  const char* name = argv[++*index];
  // Mode "w" creates the file or empties an existing one right here, while options are still being
  // read.
  FILE* file = std::fopen(name, "w");
  if (file == nullptr) command_line_error("Can't create file \"", name, "\"");
  // The file of an earlier --dotplot is closed but stays on disk.
  if (dotplot_file != nullptr) std::fclose(dotplot_file);
  dotplot_file = file;
  dotplot_path = name;
}

}  // namespace

bool parse_extension_option(int argc, char** argv, int* index) {
  const char* a = argv[*index];
  if (std::strcmp(a, "--format") == 0) {
    read_format(argc, argv, index);
    return true;
  }
  if (std::strcmp(a, "--dotplot") == 0) {
    open_dotplot(argc, argv, index);
    return true;
  }
  if (std::strcmp(a, "--max-occ") == 0) {
    read_int_argument(argc, argv, index, &Parameters.max_occ, 1, INT_MAX);
    return true;
  }
  return parse_shard_option(argc, argv, index, &shard_settings);
}

void write_extensions_usage(FILE* out) {
  std::fputs(
      "Extensions:\n"
      "      --format <str> standard result form, overrides -d:\n"
      "                     blast6, psl, bed, paf or maf\n"
      "      --dotplot <str> also draw the alignments as a dot plot in this SVG file\n"
      "      --records <spec> search only the first-file records of <spec> (1-100,205,\n"
      "               name) with the whole run's statistics and E-values\n"
      "      --save <file> write the result list to <file> instead of printing it\n"
      "      --merge <file>,<file>... print saved result lists as one run prints them\n"
      "      --max-occ <int> leave out of the index every seed code that occurs more\n"
      "               than <int> times in the indexed sequence (default: no limit)\n",
      out);
}

void check_dotplot_file() {
  struct stat plot, results;
  // Without a dot plot, or when either stream cannot be examined, there is nothing to compare and
  // the run goes on.
  if (dotplot_file == nullptr || fstat(fileno(dotplot_file), &plot) != 0 ||
      fstat(fileno(result_stream()), &results) != 0)
    return;
  // Devices such as /dev/null may take both.
  if (!S_ISCHR(plot.st_mode) && plot.st_dev == results.st_dev && plot.st_ino == results.st_ino)
    command_line_error("\"--dotplot\" and the results name the same file \"",
                       dotplot_path.c_str(), "\"");
}
