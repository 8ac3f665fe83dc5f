// Fuzz target: the option parser on arbitrary command lines, followed by the
// values derived from the options and the usage screen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/options.h"
#include "core/config.h"
#include "harness.h"
#include "seed/scan.h"
#include "stats/distance_model.h"

namespace {

constexpr size_t MAX_ARGUMENTS = 64;

struct CommandLine {
  std::vector<char*> argv;
};

int parse(void* context) {
  CommandLine* line = static_cast<CommandLine*>(context);
  int argc = static_cast<int>(line->argv.size()) - 1;
  CreateDefaultSeeds();
  substitution_matrix = int_directtable(32, 32);
  ComputeSubstitutionMatrix();
  for (int i = 1; i < argc; i++)
    if (line->argv[i][0] == '-') parse_option(argc, line->argv.data(), &i);
  FILE* sink = std::fopen("null-output", "w");
  write_usage(sink);
  std::fclose(sink);
  return 0;
}

}  // namespace

// The input is the argument list, one argument per line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::vector<std::string> arguments = {"moxil"};
  std::string current;
  for (size_t i = 0; i < size; i++) {
    if (bytes[i] == '\n') {
      arguments.push_back(current);
      current.clear();
      if (arguments.size() > MAX_ARGUMENTS) return 0;
    } else {
      current += static_cast<char>(bytes[i]);
    }
  }
  if (!current.empty()) arguments.push_back(current);
  CommandLine line;
  for (std::string& a : arguments) line.argv.push_back(a.data());
  line.argv.push_back(nullptr);
  guarded_run(parse, &line);
  return 0;
}
