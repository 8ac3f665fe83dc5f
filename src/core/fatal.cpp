#include "core/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>
#include <thread>

// Held by the first thread that fails, until its exit ends the process: a
// thread failing at the same time waits here and prints nothing. The thread
// holding it goes through again (an exit that returned to its caller, as
// the fuzzing harness makes it, leaves the lock held).
static std::mutex fatal_lock;
static std::atomic<std::thread::id> failing_thread{};

void fatal(int status, const char* format, ...) {
  if (failing_thread.load() != std::this_thread::get_id()) {
    fatal_lock.lock();
    failing_thread.store(std::this_thread::get_id());
  }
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
