#include "core/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// Held by the first thread that fails, until its exit ends the process: a
// thread failing at the same time waits here and prints nothing.
static std::mutex fatal_lock;

void fatal(int status, const char* format, ...) {
  fatal_lock.lock();
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(nullptr);
  std::exit(status);
}

void allocation_error(const char* variable, const char* function) {
  fatal(EXIT_ERROR, "* Allocation Error :\"%s\", function \"%s\"\n", variable, function);
}
