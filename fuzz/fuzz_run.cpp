// Fuzz target: a whole run on one or two small fuzzed FASTA files, with
// options picked from small tables by the first bytes of the input.
//
// Input: 4 option bytes, then the first file; a byte 0x01 (if any) ends the
// first file and the rest is the second file. Without it the single file is
// compared with itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/run.h"
#include "harness.h"

namespace {

constexpr size_t MAX_INPUT = 6000;

const char* const kPatterns[] = {nullptr,   "#@#-##",        "##-#,###@",  "###,---",
                                 "##,,###", "#######,##-##@", "@@@@@@,#-#", "#"};
const char* const kSorts[] = {"0", "5", "15", "24", "45", "56", "70", "83"};
const char* const kWindows[] = {nullptr, "1000,10", "0,0", "1,2147483647"};
// Further settings, one pair per input (scores stay small enough for K).
const char* const kExtra[][2] = {
    {nullptr, nullptr}, {"-m", "50"},  {"-i", "0"},    {"-i", "30"},  {"-a", "1"},
    {"-a", "99"},       {"-X", "0"},   {"-X", "100"},  {"-G", "0,0"}, {"-G", "-1,0"},
    {"-e", "0"},        {"-t", "0"},   {"-C", "1"},    {"-M", "0"},   {"-T", "0"},
    {"-C", "5,-4,-3,-4,-4,5,-4,-3,-3,-4,5,-4,-4,-3,-4,5"}};

struct RunInput {
  std::vector<std::string> arguments;
};

int whole_run(void* context) {
  std::vector<std::string>& arguments = static_cast<RunInput*>(context)->arguments;
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  return run_moxil(static_cast<int>(arguments.size()), argv.data());
}

void add(std::vector<std::string>* arguments, const char* option, const std::string& value) {
  arguments->push_back(option);
  arguments->push_back(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 5 || size > MAX_INPUT) return 0;
  const uint8_t a = bytes[0], b = bytes[1], c = bytes[2], d = bytes[3];
  RunInput input;
  std::vector<std::string>& arguments = input.arguments;
  arguments.push_back("moxil");
  add(&arguments, "-r", std::to_string(a % 3));
  add(&arguments, "-d", std::to_string(a / 3 % 6));
  add(&arguments, "-S", std::to_string(b % 4));
  if (kPatterns[b / 4 % 8] != nullptr) add(&arguments, "-p", kPatterns[b / 4 % 8]);
  if (b & 0x80) add(&arguments, "-O", "3");
  add(&arguments, "-c", (c & 1) ? "1" : "2");
  if (c & 2) arguments.push_back("-l");
  add(&arguments, "-s", kSorts[c / 4 % 8]);
  if (kWindows[c / 32 % 4] != nullptr) add(&arguments, "-W", kWindows[c / 32 % 4]);
  if (c & 0x80) add(&arguments, "-w", "0");
  if (kExtra[d % 16][0] != nullptr) add(&arguments, kExtra[d % 16][0], kExtra[d % 16][1]);

  const uint8_t* text = bytes + 4;
  size_t length = size - 4;
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(text, 0x01, length));
  if (split == nullptr) {
    arguments.push_back(memory_file(text, length));
  } else {
    size_t first = static_cast<size_t>(split - text);
    arguments.push_back(memory_file(text, first));
    arguments.push_back(memory_file(split + 1, length - first - 1));
  }
  guarded_run(whole_run, &input);
  release_files();
  return 0;
}
