// The man page: every option of the usage screen (its specified part and its
// Extensions: block) is described, and the page renders without a warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "e2e/harness.h"

namespace {

const std::string PAGE = std::string(MOXIL_SOURCE_DIR) + "/doc/moxil.1";

struct Command {
  std::string out;
  int status;
};

Command run_command(const std::string& command) {
  Command result{"", -1};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

bool have(const std::string& tool) { return run_command("command -v " + tool + " >/dev/null").status == 0; }

// The page as a reader sees it: rendered, overstrikes (bold, underline) removed.
std::string rendered_page() {
  std::string raw = run_command("mandoc -Tascii '" + PAGE + "' 2>/dev/null").out;
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (i + 1 < raw.size() && raw[i + 1] == '\b') {
      ++i;  // the character before a backspace is overstruck by the one after it
      continue;
    }
    text += raw[i];
  }
  return text;
}

// The options the usage screen lists: a line whose first word is an option.
std::set<std::string> usage_options() {
  ScratchDirectory scratch;
  RunResult run = run_moxil({"-h"}, scratch.path());
  std::set<std::string> options;
  std::istringstream lines(run.err);
  const std::regex option_line(R"(^\s+(-[A-Za-z]|--[a-z][a-z-]*)(\s.*)?$)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, option_line)) options.insert(match[1]);
  }
  return options;
}

TEST(ManualPage, DescribesEveryOptionOfTheUsageScreen) {
  ASSERT_TRUE(have("mandoc")) << "the man page checks need mandoc (Debian: mandoc)";
  const std::string page = rendered_page();
  ASSERT_NE(page.find("OUTPUT FORMS"), std::string::npos);
  const std::set<std::string> options = usage_options();
  EXPECT_GE(options.size(), 25u);  // the specified part alone has 25
  // Each option heads an entry of its own: a tag line that begins with it.
  std::set<std::string> described;
  std::istringstream lines(page);
  const std::regex tag(R"(^ {7}(-[A-Za-z]|--[a-z][a-z-]*)(,|\s|$).*)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, tag)) described.insert(match[1]);
  }
  for (const std::string& option : options)
    EXPECT_TRUE(described.count(option)) << option << " has no entry in the man page";
}

TEST(ManualPage, RendersWithoutWarnings) {
  ASSERT_TRUE(have("mandoc")) << "the man page checks need mandoc (Debian: mandoc)";
  Command lint = run_command("mandoc -Tlint -W all '" + PAGE + "' 2>&1");
  EXPECT_EQ(lint.status, 0);
  EXPECT_EQ(lint.out, "");
  if (have("groff")) {
    Command groff = run_command("groff -ww -z -man '" + PAGE + "' 2>&1");
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.out, "");
  }
}

}  // namespace
