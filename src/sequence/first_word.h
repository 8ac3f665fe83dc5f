// What BLAST, minimap2 and samtools call a record: the first word of its
// defline.
#pragma once

#include <string_view>

// The defline's first run of characters other than spaces and tabs, leading
// blanks skipped; empty when the defline holds nothing else.
std::string_view first_word(std::string_view defline);
