// Form 5: PSL lines grouped by first-file record.
#include <cstdio>

#include "align/columns.h"
#include "align/psl.h"
#include "core/config.h"
#include "output/forms.h"
#include "output/standard_forms.h"

void printEntryPsl(const MA* ma, const EntryValues& v) {
  FILE* out = result_stream();
  const unsigned char* seq1 = firstRecordLetters(ma);
  const unsigned char* seq2 = secondRecordLetters(ma);
  // The counts come from the line's own blocks, so that they add up to the
  // block sizes and agree with the block starts.
  PslCounts n = psl_counts(psl_blocks(alignment_columns(seq1, seq2, ma)), seq1, seq2);
  fprintf(out, "%d\t%d\t%d\t%d\t", n.matches, n.mismatches, n.rep_matches, n.n_count);
  fprintf(out, "%d\t%d\t", n.q_num_insert, n.q_base_insert);
  fprintf(out, "%d\t%d\t", n.t_num_insert, n.t_base_insert);
  fprintf(out, "%c\t", ma->reverse ? '-' : '+');
  fprintf(out, "%s\t%d\t%d\t%d\t", v.name1, v.L1, v.fwd_left1, v.fwd_right1);
  fprintf(out, "%s\t%d\t%d\t%d\t", v.name2, v.L2, ma->left2, ma->right2);
  const int kinds[4] = {PSL_BLOCK_COUNT, PSL_BLOCK_SIZES, PSL_FIRST_STARTS, PSL_SECOND_STARTS};
  for (int i = 0; i < 4; ++i) {
    alignment_SG_PSL_MA(seq1, seq2, 0, ma, kinds[i]);
    fputs(i < 3 ? "\t" : "\n", out);
  }
}
