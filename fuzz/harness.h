// Support for the libFuzzer targets: one program run per input, in-process.
//
// The program ends every error through exit(); the targets are linked with
// -Wl,--wrap=exit (and the allocation and stream functions), so that an exit
// on the main thread inside guarded_run() comes back here instead of ending
// the fuzzer. Everything the run allocated and every stream it opened is
// released afterwards, and the run-wide globals are put back to their
// start-up values, so the next input starts like a fresh process.
#pragma once

#include <cstddef>
#include <string>

// Runs body(context) as one program run. Returns the exit status the run
// ended with, or body's own result when it returned.
int guarded_run(int (*body)(void* context), void* context);

// An in-memory file holding `size` bytes of `bytes`; returns a path that
// fopen() can read ("/proc/self/fd/N"). The file stays until release_files().
std::string memory_file(const unsigned char* bytes, size_t size);
void release_files();
