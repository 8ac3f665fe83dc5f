// MAF as genome aligners write it: the second-file record first (always on
// its forward strand), then the first-file record, whose start on '-'
// counts on its reverse complement.
#include <cstdio>
#include <string>

#include "output/standard_forms.h"

namespace {

constexpr char kLetters[] = "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb";

// The aligned text of one side: its letters, '-' where it faces a gap.
std::string aligned_text(const std::vector<AlignmentColumn>& columns, const unsigned char* seq,
                         bool first) {
  std::string text;
  text.reserve(columns.size());
  for (const AlignmentColumn& c : columns) {
    int gap = first ? COLUMN_GAP2 : COLUMN_GAP1;
    text += c.type == gap ? '-' : kLetters[seq[first ? c.pos1 : c.pos2] & 31];
  }
  return text;
}

}  // namespace

void write_maf_header(FILE* out) { std::fputs("##maf version=1 scoring=moxil\n\n", out); }

void write_maf(FILE* out, const StandardEntry& e) {
  std::fprintf(out, "a score=%d E=%g\n", e.score, e.E);
  std::fprintf(out, "s %.*s %d %d + %d %s\n", static_cast<int>(e.name2.size()), e.name2.data(),
               e.left2, e.right2 - e.left2, e.size2,
               aligned_text(*e.columns, e.seq2, false).c_str());
  std::fprintf(out, "s %.*s %d %d %c %d %s\n", static_cast<int>(e.name1.size()),
               e.name1.data(), e.left1, e.right1 - e.left1, e.reverse ? '-' : '+', e.size1,
               aligned_text(*e.columns, e.seq1, true).c_str());
  std::fputs("\n", out);
}
