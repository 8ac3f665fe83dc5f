// Forms 0 (positions only) and 3 (light tabular).
#include <cstdio>

#include "core/config.h"
#include "output/forms.h"

// Nine names, in the order printEntryLight writes its nine fields; the two lengths are those of
// the aligned intervals, not of the records.
const char* const light_header =
    "# q. start,\tq. end,\ts. start,\ts. end,\tq. length,\ts.length,\tf/r\tbit score\te-value\n";

void printEntryPositions(const MA* ma, const EntryValues& v) {
  FILE* out = result_stream();
  // On the reverse strand the first pair counts down the forward strand.
  if (ma->reverse)
    fprintf(out, "*(%d-%d)(%d-%d)", v.L1 - ma->left1, v.L1 - ma->right1 + 1, ma->left2 + 1,
            ma->right2);
  else
    fprintf(out, "*(%d-%d)(%d-%d)", ma->left1 + 1, ma->right1, ma->left2 + 1, ma->right2);
  fprintf(out, " Ev: %g s: %d/%d %c\n", v.E, v.len1, v.len2, ma->reverse ? 'r' : 'f');
}

void printEntryLight(const MA* ma, const EntryValues& v) {
  FILE* out = result_stream();
  // Unlike form 0, the first pair ascends on either strand: a reverse hit with L1 = 100, left1 =
  // 10, right1 = 30 prints 71 and 90 here, but (90-71) there.
  fprintf(out, "%d\t%d\t%d\t%d", v.fwd_left1 + 1, v.fwd_right1, ma->left2 + 1, ma->right2);
  fprintf(out, "\t%d\t%d\t%c\t%2g\t%3g\n", v.len1, v.len2, ma->reverse ? 'r' : 'f', v.bits, v.E);
}
