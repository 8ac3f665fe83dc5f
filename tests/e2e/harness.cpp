/*
 * Runs the binary under test as a child process and collects its two output streams and exit
 * status. run_moxil supplies a temporary file for standard output and passes on to run_moxil_to,
 * which forks; the child redirects its streams in exec_child and never returns from there. The
 * parent waits for the child to end before it reads the files, so it sees complete output. Files
 * in place of pipes mean that a child with much output cannot block on a parent that is still
 * waiting.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

ScratchDirectory::ScratchDirectory() {
  char pattern[] = "/tmp/moxil_e2e_XXXXXX";
  // mkdtemp writes the name into its argument, which therefore has to be a writable array.
  const char* made = mkdtemp(pattern);
  path_ = made != nullptr ? made : "/tmp";
}

ScratchDirectory::~ScratchDirectory() {
  // /tmp is the fallback when no directory could be made, and must not be deleted.
  if (path_ != "/tmp") {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

std::string data_directory() { return std::string(MOXIL_SOURCE_DIR) + "/tests/e2e/data"; }

std::string replace_once(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string read_file(const std::string& path) {
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

namespace {

std::string expand(std::string argument) {
  const std::string token = "@DATA@";
  // Each search starts from the beginning again, so the loop ends only if the data directory's own
  // path does not contain the token.
  for (size_t at; (at = argument.find(token)) != std::string::npos;)
    argument.replace(at, token.size(), data_directory());
  return argument;
}

// Child side: run in `directory` with standard input read from `in_path` and
// both output streams sent to files.
[[noreturn]] void exec_child(const std::vector<std::string>& arguments, const std::string& directory,
                             const std::string& in_path, const std::string& out_path,
                             const std::string& err_path) {
  int in = open(expand(in_path).c_str(), O_RDONLY);
  // -2 stands for a stream closed on purpose, to tell it from the -1 of a failed open.
  int out = out_path.empty() ? -2 : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The files are opened before chdir, so their relative paths start from the parent's directory.
  // _exit keeps the child from flushing buffers copied from the parent.
  if (in < 0 || out == -1 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
  dup2(in, STDIN_FILENO);
  close(in);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    close(out);
  } else {
    close(STDOUT_FILENO);
  }
  dup2(err, STDERR_FILENO);
  close(err);
  std::vector<std::string> expanded;
  expanded.push_back(MOXIL_BINARY);
  for (const std::string& a : arguments) expanded.push_back(expand(a));
  std::vector<char*> argv;
  // Pointers are taken only once `expanded` is complete, since its growth would move the strings.
  for (std::string& a : expanded) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(MOXIL_BINARY, argv.data());
  _exit(127);
}

}  // namespace

RunResult run_moxil(const std::vector<std::string>& arguments, const std::string& directory,
                    const std::string& stdin_path) {
  ScratchDirectory capture;
  return run_moxil_to(arguments, directory, capture.path() + "/stdout", stdin_path);
}

RunResult run_moxil_to(const std::vector<std::string>& arguments, const std::string& directory,
                       const std::string& stdout_path, const std::string& stdin_path) {
  ScratchDirectory capture;
  const std::string& out_path = stdout_path;
  std::string err_path = capture.path() + "/stderr";
  RunResult result;
  pid_t child = fork();
  if (child == 0) exec_child(arguments, directory, stdin_path, out_path, err_path);
  int wait_status = 0;
  if (child < 0 || waitpid(child, &wait_status, 0) != child) return result;
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  struct stat info;
  // Only a regular file is read back: a device such as /dev/full would deliver zero bytes without
  // end.
  if (stat(out_path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

std::string mask_timing(const std::string& report) {
  std::string masked;
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    size_t stop = end == std::string::npos ? report.size() : end;
    std::string line = report.substr(start, stop - start);
    bool timing = line.find(" cpu-time = ") != std::string::npos ||
                  line.find("real-time spent = ") != std::string::npos;
    size_t equals = line.find("= ");
    if (timing && equals != std::string::npos) line = line.substr(0, equals + 2) + "*";
    masked += line;
    if (end != std::string::npos) masked += '\n';
    start = stop + 1;
  }
  return masked;
}
