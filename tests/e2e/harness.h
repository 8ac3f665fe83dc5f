// Runs the real moxil binary in a scratch directory and captures what it
// writes, for byte-exact comparisons.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status; -1 when the process did not exit normally
};

// A fresh directory that is removed again when the object goes away.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs MOXIL_BINARY with `arguments` (argv[0] excluded) in `directory`, its
// standard input read from `stdin_path`. Every "@DATA@" in an argument (and in
// `stdin_path`) becomes the directory of the test data.
RunResult run_moxil(const std::vector<std::string>& arguments, const std::string& directory,
                    const std::string& stdin_path = "/dev/null");
// The same with standard output sent to `stdout_path` (closed when it is
// empty); `out` is what that file holds afterwards.
RunResult run_moxil_to(const std::vector<std::string>& arguments, const std::string& directory,
                       const std::string& stdout_path, const std::string& stdin_path = "/dev/null");

// The directory of the e2e test data (tests/e2e/data).
std::string data_directory();

// Contents of a file, or "" when it cannot be read.
std::string read_file(const std::string& path);

// Whether `path` names an existing file.
bool file_exists(const std::string& path);

// The run report with its times hidden: the rest of every CPU-time line and
// of the real-time line, after its "= ", becomes "*".
std::string mask_timing(const std::string& report);

// `text` with the first occurrence of `from` replaced by `to` (unchanged when
// `from` does not occur).
std::string replace_once(std::string text, const std::string& from, const std::string& to);
