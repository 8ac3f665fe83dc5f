// The results stream: a temporary file renamed over the -o target at the end,
// and the checks of every write, flush and close.
#include "output/result_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fatal.h"

namespace {

// The one -o stream of the process. It is state of this file alone: the exit
// and signal paths must find the temporary file to remove it.
struct ResultFile {
  std::string target;     // the name as given to -o
  std::string final_path; // where the results end up (symbolic links followed)
  std::string temporary;  // empty when the target is written directly
  FILE* stream = nullptr;
};

ResultFile g_result;
// A copy of the temporary name that a signal handler may read.
char* volatile g_signal_temporary = nullptr;

void remove_temporary() {
  if (!g_result.temporary.empty()) unlink(g_result.temporary.c_str());
  g_result.temporary.clear();
  char* name = g_signal_temporary;
  g_signal_temporary = nullptr;
  std::free(name);
}

void on_exit_remove() { remove_temporary(); }

void on_signal(int signal_number) {
  if (char* name = g_signal_temporary) unlink(name);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Once per process: the exit handler, and the signal handlers where the
// signal still has its default action (a caller's choice is kept).
void install_cleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(on_exit_remove);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
      continue;
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

std::string directory_part(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_part(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside `path`, made exclusively; nullptr when none can be made.
FILE* create_beside(const std::string& path, std::string* made) {
  static unsigned serial = 0;
  const std::string stem = directory_part(path) + "." + base_part(path) + ".moxil-" +
                           std::to_string(static_cast<long>(getpid())) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem + std::to_string(serial++);
    FILE* stream = std::fopen(name.c_str(), "wx");
    if (stream != nullptr) {
      *made = name;
      return stream;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

[[noreturn]] void write_failed(const char* output, int error) {
  remove_temporary();
  fatal(EXIT_ERROR, "* Error : unable to write the results to %s: errno = %d (%s) \n", output,
        error, std::strerror(error));
}

// The error number of a stream whose writes or flush failed, 0 if none did.
int stream_error(FILE* stream) {
  errno = 0;
  if (std::fflush(stream) != 0) return errno != 0 ? errno : EIO;
  if (std::ferror(stream)) return errno != 0 ? errno : EIO;
  return 0;
}

}  // namespace

FILE* OpenResultFile(const char* path) {
  if (g_result.stream != nullptr) std::fclose(g_result.stream);
  remove_temporary();
  g_result = ResultFile{};
  install_cleanup();

  if (base_part(path).empty()) {  // no file name: "" or a name ending in '/'
    errno = path[0] == '\0' ? ENOENT : EISDIR;
    return nullptr;
  }
  struct stat existing;
  bool exists = stat(path, &existing) == 0;
  // Devices and the descriptors of /dev/fd, /dev/stdout or /proc are written
  // as they are (renaming over what they lead to would cut them off).
  bool special = std::strncmp(path, "/dev/", 5) == 0 || std::strncmp(path, "/proc/", 6) == 0;
  if (exists && (special || !S_ISREG(existing.st_mode))) {
    FILE* stream = std::fopen(path, "w");
    if (stream == nullptr) return nullptr;
    g_result.target = path;
    g_result.stream = stream;
    return stream;
  }
  std::string final_path = path;
  if (exists) {
    if (char* resolved = realpath(path, nullptr)) {
      final_path = resolved;
      std::free(resolved);
    }
  }
  std::string temporary;
  FILE* stream = create_beside(final_path, &temporary);
  if (stream == nullptr) return nullptr;
  // The results keep the permissions of the file they replace.
  if (exists) fchmod(fileno(stream), existing.st_mode & 07777);
  g_result.target = path;
  g_result.final_path = final_path;
  g_result.temporary = temporary;
  g_result.stream = stream;
  g_signal_temporary = strdup(temporary.c_str());
  return stream;
}

const char* ResultFileTarget() {
  return g_result.stream != nullptr ? g_result.target.c_str() : nullptr;
}

bool ResultFileIsInput(int fd) {
  if (g_result.stream == nullptr) return false;
  struct stat target, input;
  if (stat(g_result.target.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return false;
  if (fstat(fd, &input) != 0) return false;
  return target.st_dev == input.st_dev && target.st_ino == input.st_ino;
}

void FinishResults(FILE* stream) {
  if (stream != g_result.stream || stream == nullptr) {
    // Standard output stays open (a closed descriptor with nothing written
    // to it loses nothing).
    if (int error = stream_error(stream)) write_failed("standard output", error);
    return;
  }
  const std::string quoted = "\"" + g_result.target + "\"";
  int error = stream_error(stream);
  if (error == 0 && !g_result.temporary.empty() && fsync(fileno(stream)) != 0 &&
      errno != EINVAL && errno != EROFS)
    error = errno;
  g_result.stream = nullptr;
  if (std::fclose(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error != 0) write_failed(quoted.c_str(), error);
  if (!g_result.temporary.empty()) {
    if (std::rename(g_result.temporary.c_str(), g_result.final_path.c_str()) != 0)
      write_failed(quoted.c_str(), errno);
    g_result.temporary.clear();
    remove_temporary();  // only the signal copy is left
  }
}

void ForgetResultFile() {
  g_result = ResultFile{};
  g_signal_temporary = nullptr;
}
