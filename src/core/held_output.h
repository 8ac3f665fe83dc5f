// Messages of a piece of work that runs ahead of its turn: kept here and
// written when the work is committed, so both streams keep the order of a
// one-at-a-time run.
#pragma once

#include <cstdio>
#include <string>

struct HeldOutput {
  std::string err;  // for standard error
  std::string out;  // for the result stream
};

// printf into held->err (or straight to stderr when held is null).
[[gnu::format(printf, 2, 3)]] void HeldError(HeldOutput* held, const char* format, ...);
// printf into held->out (or straight to `results` when held is null).
[[gnu::format(printf, 3, 4)]] void HeldResult(HeldOutput* held, FILE* results, const char* format,
                                              ...);
// Appends what `from` holds to `to` and clears `from`.
void MoveHeldOutput(HeldOutput& from, HeldOutput& to);
// Writes what is held (standard error first), flushes every stream and clears it.
void WriteHeldOutput(HeldOutput& held, FILE* results);
