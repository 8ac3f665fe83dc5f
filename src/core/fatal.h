// The one way the program ends early: print a message and exit.
#pragma once

// Writes the printf-style message to standard error, flushes every stream and
// ends the process with `status`.
[[noreturn]] void fatal(int status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// "* Allocation Error :\"<variable>\", function \"<function>\"\n", then exit.
[[noreturn]] void allocation_error(const char* variable, const char* function);

// Process exit status of every error that ends the run.
constexpr int EXIT_ERROR = 1;
