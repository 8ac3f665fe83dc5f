// Form 2: blast-like tabular lines.
#include <cstdio>

#include "core/config.h"
#include "output/forms.h"

// Must keep the column order of printEntryBlast, with the e-value before the bit score.
const char* const blast_header =
    "# Fields: Query id, Subject id, % identity, alignment length, mismatches, gap openings, "
    "q. start, q. end, s. start, s. end, e-value, bit score\n";

// Adding 1 to the starts only turns zero-based, end-exclusive ranges into inclusive ones counted
// from 1. A left2 of 100 and right2 of 150 print as 101 150, or 150 101 on the reverse strand.
void printEntryBlast(const MA* ma, const EntryValues& v) {
  FILE* out = result_stream();
  fprintf(out, "%s\t%s\t", v.name1, v.name2);
  fprintf(out, "%3.2f\t", alignmentIdentity(ma, v.len1, v.len2));
  fprintf(out, "%d\t", alignmentLength(ma, v.len1, v.len2));
  fprintf(out, "%d\t%d\t", ma->transitions + ma->transversions, ma->gap_opens1 + ma->gap_opens2);
  // Query ascending; on the reverse strand the subject is given descending.
  if (ma->reverse)
    fprintf(out, "%d\t%d\t%d\t%d\t", v.fwd_left1 + 1, v.fwd_right1, ma->right2, ma->left2 + 1);
  else
    fprintf(out, "%d\t%d\t%d\t%d\t", v.fwd_left1 + 1, v.fwd_right1, ma->left2 + 1, ma->right2);
  fprintf(out, "%.2g\t%.3g\n", v.E, v.bits);
}
