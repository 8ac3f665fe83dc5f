/*
 * Checks a whole first word, not just a prefix: "chr1" matches "_chr1_x" but not "chr10_x".
 */
#include "sequence/record_word.h"

#include <cstring>

bool isFirstWordOf(const char* name, const std::string& word) {
  if (word.empty()) return false;
  while (*name == '_') name++;
  if (std::strncmp(name, word.c_str(), word.size()) != 0) return false;
  const char after = name[word.size()];
  return after == '\0' || after == '_';
}
