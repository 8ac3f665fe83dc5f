// Form 5: PSL lines grouped by first-file record.
#include <cstdio>

#include "align/psl.h"
#include "core/config.h"
#include "output/forms.h"

void printEntryPsl(const MA* ma, const EntryValues& v) {
  FILE* out = result_stream();
  int mm = ma->transitions + ma->transversions;
  const unsigned char* seq1 = firstRecordLetters(ma);
  const unsigned char* seq2 = secondRecordLetters(ma);
  fprintf(out, "%d\t", (v.len1 + v.len2 - ma->gap_columns) / 2 - mm);
  fprintf(out, "%d\t", mm);
  fprintf(out, "%d\t%d\t", countLowercase(seq1 + ma->left1, v.len1),
          countN(seq1 + ma->left1, v.len1));
  fprintf(out, "%d\t%d\t", ma->gap_opens1, ma->gap_bases1);
  fprintf(out, "%d\t%d\t", ma->gap_opens2, ma->gap_bases2);
  fprintf(out, "%c\t", ma->reverse ? '-' : '+');
  fprintf(out, "%s\t%d\t%d\t%d\t", v.name1, v.L1, v.fwd_left1, v.fwd_right1);
  fprintf(out, "%s\t%d\t%d\t%d\t", v.name2, v.L2, ma->left2, ma->right2);
  const int kinds[4] = {PSL_BLOCK_COUNT, PSL_BLOCK_SIZES, PSL_FIRST_STARTS, PSL_SECOND_STARTS};
  for (int i = 0; i < 4; ++i) {
    alignment_SG_PSL_MA(seq1, seq2, 0, ma, kinds[i]);
    fputs(i < 3 ? "\t" : "\n", out);
  }
}
