// PSL: the 21 columns, no header and no track lines.
#include <cstdio>

#include "output/standard_forms.h"

void write_psl(FILE* out, const StandardEntry& e) {
  std::vector<PslBlock> blocks = psl_blocks(*e.columns);
  PslCounts n = psl_counts(blocks, e.seq1, e.seq2);
  // On the reverse strand left1 and right1 count along the reverse complement, so the interval is
  // mirrored: size1 = 100 with 10..30 becomes 70..90, still half-open and ascending.
  int start1 = e.reverse ? e.size1 - e.right1 : e.left1;
  int end1 = e.reverse ? e.size1 - e.left1 : e.right1;
  std::fprintf(out, "%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%c\t", n.matches, n.mismatches,
               n.rep_matches, n.n_count, n.q_num_insert, n.q_base_insert, n.t_num_insert,
               n.t_base_insert, e.reverse ? '-' : '+');
  std::fprintf(out, "%.*s\t%d\t%d\t%d\t", static_cast<int>(e.name1.size()), e.name1.data(),
               e.size1, start1, end1);
  std::fprintf(out, "%.*s\t%d\t%d\t%d\t", static_cast<int>(e.name2.size()), e.name2.data(),
               e.size2, e.left2, e.right2);
  std::fprintf(out, "%zu\t", blocks.size());
  // Each list ends with a comma, as PSL expects, and all three run over the same blocks, so their
  // entries correspond by position.
  for (const PslBlock& b : blocks) std::fprintf(out, "%d,", b.size);
  std::fputs("\t", out);
  // Block starts are printed as psl_blocks gives them, without the mirroring applied to start1 and
  // end1.
  for (const PslBlock& b : blocks) std::fprintf(out, "%d,", b.start1);
  std::fputs("\t", out);
  for (const PslBlock& b : blocks) std::fprintf(out, "%d,", b.start2);
  std::fputs("\n", out);
}
