// Form 4: BED-like lines grouped by first-file record.
#include <cstdio>

#include "core/config.h"
#include "output/forms.h"

// Names the columns in the order printEntryBed writes them.
const char* const bed_header =
    "# s. id,\ts. start,\ts. end,\tstrand,\tq. start,\tq. end,\tbit score\te-value\t%identity\n";

// Starts are printed as stored, without the 1 that printEntryBlast adds. First-file positions use
// the forward-strand values, and the strand column alone marks a reverse alignment.
void printEntryBed(const MA* ma, const EntryValues& v) {
  FILE* out = result_stream();
  fprintf(out, "%s\t", v.name1);
  fprintf(out, "%d\t%d\t%c\t%d\t%d\t", v.fwd_left1, v.fwd_right1, ma->reverse ? '-' : '+',
          ma->left2, ma->right2);
  fprintf(out, "%.3g\t%.2g\t", v.bits, v.E);
  fprintf(out, "%3.2f\n", alignmentIdentity(ma, v.len1, v.len2));
}
