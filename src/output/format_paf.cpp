// PAF as minimap2 writes it: the first-file record is the query, the
// second-file record the target; the CIGAR runs along the target's forward
// strand (the query reverse-complemented on '-').
#include <cstdio>
#include <string>

#include "output/standard_forms.h"

namespace {

char cigar_op(int type) {
  if (type == COLUMN_GAP1) return 'I';  // a query letter facing a gap
  if (type == COLUMN_GAP2) return 'D';  // a target letter facing a gap
  return 'M';
}

std::string cigar(const std::vector<AlignmentColumn>& columns) {
  std::string text;
  size_t i = 0;
  while (i < columns.size()) {
    size_t j = i;
    while (j < columns.size() && columns[j].type == columns[i].type) ++j;
    text += std::to_string(j - i);
    text += cigar_op(columns[i].type);
    i = j;
  }
  return text;
}

}  // namespace

void write_paf(FILE* out, const StandardEntry& e) {
  ColumnCounts n = column_counts(*e.columns, e.seq1, e.seq2);
  int start1 = e.reverse ? e.size1 - e.right1 : e.left1;
  int end1 = e.reverse ? e.size1 - e.left1 : e.right1;
  std::fprintf(out, "%.*s\t%d\t%d\t%d\t%c\t", static_cast<int>(e.name1.size()), e.name1.data(),
               e.size1, start1, end1, e.reverse ? '-' : '+');
  std::fprintf(out, "%.*s\t%d\t%d\t%d\t", static_cast<int>(e.name2.size()), e.name2.data(),
               e.size2, e.left2, e.right2);
  // 255: no mapping quality.
  std::fprintf(out, "%d\t%d\t255\tNM:i:%d\tAS:i:%d\tZE:f:%g\tZB:f:%.1f\tcg:Z:%s\n", n.identical,
               n.columns, n.mismatches + n.gap_bases, e.score, e.E, e.bits,
               cigar(*e.columns).c_str());
}
