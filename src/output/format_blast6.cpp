// BLAST+ tabular (-outfmt 6): qseqid sseqid pident length mismatch gapopen
// qstart qend sstart send evalue bitscore, no comment lines.
#include <cstdio>

#include "output/standard_forms.h"

// The thresholds and formats BLAST+ prints its E-values and bit scores with.
void format_blast_evalue(char* text, size_t size, double evalue) {
  if (evalue < 1.0e-180)
    std::snprintf(text, size, "0.0");
  else if (evalue < 0.0009)
    std::snprintf(text, size, "%.2e", evalue);
  else if (evalue < 0.1)
    std::snprintf(text, size, "%.3f", evalue);
  else if (evalue < 1.0)
    std::snprintf(text, size, "%.2f", evalue);
  else if (evalue < 10.0)
    std::snprintf(text, size, "%.1f", evalue);
  else
    std::snprintf(text, size, "%.0f", evalue);
}

void format_blast_bits(char* text, size_t size, double bits) {
  if (bits > 99999)
    std::snprintf(text, size, "%.3e", bits);
  else if (bits > 99.9)
    std::snprintf(text, size, "%ld", static_cast<long>(bits));
  else
    std::snprintf(text, size, "%.1f", bits);
}

void write_blast6(FILE* out, const StandardEntry& e) {
  ColumnCounts n = column_counts(*e.columns, e.seq1, e.seq2);
  double identity = n.columns > 0 ? 100.0 * n.identical / n.columns : 0.0;
  char evalue[32], bits[32];
  format_blast_evalue(evalue, sizeof evalue, e.E);
  format_blast_bits(bits, sizeof bits, e.bits);
  std::fprintf(out, "%.*s\t%.*s\t%.3f\t%d\t%d\t%d\t", static_cast<int>(e.name1.size()),
               e.name1.data(), static_cast<int>(e.name2.size()), e.name2.data(), identity,
               n.columns, n.mismatches, n.gap_opens);
  // The query ascends; a reverse-strand hit shows as a descending subject.
  if (e.reverse)
    std::fprintf(out, "%d\t%d\t%d\t%d\t", e.size1 - e.right1 + 1, e.size1 - e.left1, e.right2,
                 e.left2 + 1);
  else
    std::fprintf(out, "%d\t%d\t%d\t%d\t", e.left1 + 1, e.right1, e.left2 + 1, e.right2);
  std::fprintf(out, "%s\t%s\n", evalue, bits);
}
