// Where the results go, so that a failed run loses and destroys nothing.
//
// The -o file is written under a temporary name beside it and renamed over
// it only once every byte is written, so a run that fails leaves an existing
// file as it was. The temporary file disappears when the process ends in any
// other way (an error, SIGINT, SIGTERM, SIGHUP). A target that is not a
// regular file (a terminal, /dev/null, a FIFO) is written directly.
#pragma once

#include <cstdio>

// Creates the stream for the results meant for `path`; nullptr (errno set)
// when it cannot be made. Drops the stream of an earlier call, which leaves
// that earlier target untouched.
FILE* OpenResultFile(const char* path);

// The target of the stream OpenResultFile made, or nullptr.
const char* ResultFileTarget();

// Whether the open descriptor `fd` reads the regular file the results will
// replace.
bool ResultFileIsInput(int fd);

// Ends the results written to `stream` (the OpenResultFile stream, or
// standard output): flushes, closes and puts the file in place, checking
// each step. On a failure writes "* Error : unable to write the results to
// ..." naming the output and the errno, removes the temporary file and ends
// the process with status 1.
void FinishResults(FILE* stream);

// Forgets the stream of OpenResultFile without closing, freeing or removing
// anything (for in-process reruns whose owner releases what a run took).
void ForgetResultFile();
