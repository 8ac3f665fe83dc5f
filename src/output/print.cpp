/*
 * Walks the final alignment list and prints each entry in the selected form, or hands the whole
 * list to printStandardResults when a standard format is set. For each alignment,
 * computeEntryValues gathers record names, lengths, significance and forward-strand coordinates
 * into an EntryValues, which printEntry passes to the writer for the display mode. The standard
 * printer calls computeEntryValues too, so both routes report the same E-values and bit scores.
 */
#include "output/print.h"

#include <cstdio>

#include "core/config.h"
#include "output/forms.h"
#include "sequence/sequence_data.h"
#include "stats/significance.h"

EntryValues computeEntryValues(const MA* ma) {
  const SequenceData& first = seqdata[0];
  const SequenceData& second = seqdata[1];
  EntryValues v;
  v.L1 = first.chunksize[ma->chunk1];
  v.L2 = second.chunksize[ma->chunk2];
  v.name1 = first.chunkname[ma->chunk1];
  v.name2 = second.chunkname[ma->chunk2];
  v.len1 = ma->right1 - ma->left1;
  v.len2 = ma->right2 - ma->left2;
  // The selected chunk affects only the first-file length m; n is the size of the whole second
  // file, whichever record was hit.
  int m = firstSearchLength(seqdata[0], selected_chunk, ma->chunk1);
  int n = second.size;
  v.E = eValue(Parameters.K, Parameters.Lambda, m, n, ma->score);
  v.bits = bitScore(Parameters.K, Parameters.Lambda, ma->score);
  if (ma->reverse) {
    v.fwd_left1 = v.L1 - ma->right1;
    v.fwd_right1 = v.L1 - ma->left1;
  } else {
    v.fwd_left1 = ma->left1;
    v.fwd_right1 = ma->right1;
  }
  return v;
}

static void printEntry(int mode, const MA* ma, const EntryValues& v) {
  switch (mode) {
    case 0: printEntryPositions(ma, v); break;
    case 1: printEntryFull(ma, v); break;
    case 2: printEntryBlast(ma, v); break;
    case 3: printEntryLight(ma, v); break;
    case 4: printEntryBed(ma, v); break;
    case 5: printEntryPsl(ma, v); break;
    default: break;
  }
}

void printResults(MA* head) {
  if (Parameters.output_format != 0) {
    printStandardResults(head, Parameters.output_format, Parameters.output_limit);
    return;
  }
  FILE* out = result_stream();
  int mode = Parameters.display_mode;
  // Headers go out before the limit is tested, so a limit of zero still yields one.
  if (mode == 2) fputs(blast_header, out);
  if (mode == 3) fputs(light_header, out);
  if (mode == 4) fputs(bed_header, out);
  if (Parameters.output_limit <= 0) return;

  bool tracked = mode == 4 || mode == 5;
  int previous_chunk1 = -1;  // no entry yet
  int printed = 0;
  for (MA* ma = head; ma != nullptr && printed < Parameters.output_limit; ma = ma->next) {
    EntryValues v = computeEntryValues(ma);
    // Only the previous entry is compared, so records that alternate in the list repeat their
    // track line: chunks 0, 0, 2, 0 give three.
    if (tracked && ma->chunk1 != previous_chunk1) {
      fprintf(out, "track name=\"%s\" description=\"%s\"\n", v.name1, "empty");
      previous_chunk1 = ma->chunk1;
    }
    printEntry(mode, ma, v);
    ++printed;
  }
}
