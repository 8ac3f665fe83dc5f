/*
 * Formats printf-style messages into a holder's two strings or, when the holder is null, straight
 * to the stream. Held text is later appended to another holder or written out, and the source is
 * emptied either way, so the order of those calls decides the order of the text.
 */
#include "core/held_output.h"

#include <cstdarg>

namespace {

void append(std::string& text, const char* format, va_list args) {
  va_list again;
  // The first vsnprintf uses up args, so a second pass over long text needs its own copy.
  va_copy(again, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    text.append(small, static_cast<size_t>(n));
  } else {
    // The extra byte takes vsnprintf's terminating null and is then cut off: a 300-character
    // message grows the string by 301, then leaves it 300 longer.
    const size_t at = text.size();
    text.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(&text[at], static_cast<size_t>(n) + 1, format, again);
    text.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
}

}  // namespace

void HeldError(HeldOutput* held, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (held)
    append(held->err, format, args);
  else
    std::vfprintf(stderr, format, args);
  va_end(args);
}

void HeldResult(HeldOutput* held, FILE* results, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (held)
    append(held->out, format, args);
  else
    std::vfprintf(results, format, args);
  va_end(args);
}

void MoveHeldOutput(HeldOutput& from, HeldOutput& to) {
  to.err += from.err;
  to.out += from.out;
  from.err.clear();
  from.out.clear();
}

void WriteHeldOutput(HeldOutput& held, FILE* results) {
  if (held.err.empty() && held.out.empty()) return;
  std::fwrite(held.err.data(), 1, held.err.size(), stderr);
  std::fwrite(held.out.data(), 1, held.out.size(), results);
  std::fflush(nullptr);
  held.err.clear();
  held.out.clear();
}
