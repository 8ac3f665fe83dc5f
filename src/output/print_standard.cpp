// The result list in one of the standard forms.
#include <cstdio>
#include <string>

#include "align/columns.h"
#include "core/config.h"
#include "output/forms.h"
#include "output/print.h"
#include "output/standard_forms.h"
#include "sequence/first_word.h"
#include "sequence/sequence_data.h"

namespace {

// A record without any word in its defline is named as BLAST names it.
std::string record_id(const SequenceData& file, int record, const char* unnamed) {
  // The full defline is preferred when the file has them; chunkname is the fallback.
  std::string_view word =
      first_word(file.chunkdefline ? file.chunkdefline[record] : file.chunkname[record]);
  // Record indices start at 0 but the made-up names at 1, so the first unnamed record of the first
  // file becomes Query_1.
  if (word.empty()) return unnamed + std::to_string(record + 1);
  return std::string(word);
}

void write_entry(FILE* out, int form, const StandardEntry& e) {
  switch (form) {
    case FORM_BLAST6: write_blast6(out, e); break;
    case FORM_PSL: write_psl(out, e); break;
    case FORM_BED: write_bed(out, e); break;
    case FORM_PAF: write_paf(out, e); break;
    case FORM_MAF: write_maf(out, e); break;
    default: break;
  }
}

}  // namespace

void printStandardResults(MA* head, int form, int output_limit) {
  FILE* out = result_stream();
  if (form == FORM_MAF) write_maf_header(out);
  int printed = 0;
  // A limit of zero or less prints no entries, though the MAF header is already out by then.
  for (MA* ma = head; ma != nullptr && printed < output_limit; ma = ma->next, ++printed) {
    EntryValues v = computeEntryValues(ma);
    const unsigned char* seq1 = firstRecordLetters(ma);
    const unsigned char* seq2 = secondRecordLetters(ma);
    // The columns are built once, from the strand-matched letters, and shared by whichever writer
    // runs.
    std::vector<AlignmentColumn> columns = alignment_columns(seq1, seq2, ma);
    std::string name1 = record_id(seqdata[0], ma->chunk1, "Query_");
    std::string name2 = record_id(seqdata[1], ma->chunk2, "Subject_");
    // Positions are passed as stored, on the alignment's own strand; writers needing forward
    // coordinates mirror them using size1. The entry holds a pointer to the local columns, so it
    // must not outlive this iteration.
    StandardEntry e{name1, name2,
                    v.L1, v.L2, ma->reverse != 0, ma->left1, ma->right1, ma->left2,
                    ma->right2, ma->score, v.E, v.bits, seq1, seq2, &columns};
    write_entry(out, form, e);
  }
}
