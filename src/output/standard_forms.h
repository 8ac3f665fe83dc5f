// The result forms that the field's tools read: BLAST tabular, PSL, BED6,
// PAF and MAF. Records are named by the first word of their deflines.
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

#include "align/traceback.h"

// Values of --format; 0 leaves the choice to -d.
enum StandardForm {
  FORM_NONE = 0,
  FORM_BLAST6 = 1,
  FORM_PSL = 2,
  FORM_BED = 3,
  FORM_PAF = 4,
  FORM_MAF = 5,
};

// The form called `name`, or FORM_NONE when there is none of that name.
int standard_form_by_name(std::string_view name);

// One alignment as the standard forms see it. Record 1 is the first-file
// record (read on its reverse complement when reverse), record 2 the
// second-file record; left/right are positions on the aligned strand, as in
// the alignment record.
struct StandardEntry {
  std::string_view name1, name2;
  int size1, size2;
  bool reverse;
  int left1, right1, left2, right2;
  int score;
  double E, bits;
  const unsigned char* seq1;  // letters of record 1 on the aligned strand
  const unsigned char* seq2;  // letters of record 2
  const std::vector<AlignmentColumn>* columns;
};

// A maximal run of pair columns.
struct PslBlock {
  int start1, start2, size;
};

// The blocks of a column list, in order.
std::vector<PslBlock> psl_blocks(const std::vector<AlignmentColumn>& columns);

// The count fields of a PSL line, taken from its blocks.
struct PslCounts {
  int matches, mismatches, rep_matches, n_count;
  int q_num_insert, q_base_insert, t_num_insert, t_base_insert;
};

// Pair columns with an N or n on either side count in n_count; otherwise
// equal letters (case ignored) in rep_matches when the first letter is lower
// case, else in matches; the others in mismatches. The inserts are the gaps
// between consecutive blocks on each side.
PslCounts psl_counts(const std::vector<PslBlock>& blocks, const unsigned char* seq1,
                     const unsigned char* seq2);

// What the BLAST-like and PAF columns count over the columns.
struct ColumnCounts {
  int columns;     // alignment length
  int identical;   // pairs of the same letter (case ignored, U as T)
  int mismatches;  // the other pairs
  int gap_opens;   // runs of gap columns of one kind
  int gap_bases;   // gap columns
};

ColumnCounts column_counts(const std::vector<AlignmentColumn>& columns,
                           const unsigned char* seq1, const unsigned char* seq2);

// Writers of one line (or block) each.
void write_blast6(FILE* out, const StandardEntry& e);
void write_psl(FILE* out, const StandardEntry& e);
void write_bed(FILE* out, const StandardEntry& e);
void write_paf(FILE* out, const StandardEntry& e);
void write_maf_header(FILE* out);
void write_maf(FILE* out, const StandardEntry& e);

// BLAST's own number formats for E-values and bit scores.
void format_blast_evalue(char* text, size_t size, double evalue);
void format_blast_bits(char* text, size_t size, double bits);
