#include "core/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fatal(int status, const char* format, ...) {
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
