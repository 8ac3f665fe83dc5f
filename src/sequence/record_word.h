// Record names as the first word of their defline.
#pragma once

#include <string>

// Whether `word` is the first word of the defline stored as `name`. The
// reader stores blanks as '_' (leading ones included), so the first word is
// the stored name without its leading '_', up to a '_' or the end.
bool isFirstWordOf(const char* name, const std::string& word);
