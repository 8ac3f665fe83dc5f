/*
 * Cuts a defline down to its first word as a view into the caller's text, which must therefore
 * outlive the result.
 */
#include "sequence/first_word.h"

std::string_view first_word(std::string_view defline) {
  constexpr std::string_view blanks = " \t\v\f";
  size_t begin = defline.find_first_not_of(blanks);
  if (begin == std::string_view::npos) return {};
  size_t end = defline.find_first_of(blanks, begin);
  return defline.substr(begin, end == std::string_view::npos ? end : end - begin);
}
