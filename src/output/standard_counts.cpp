// Block lists and counts shared by the standard result forms.
#include <string_view>

#include "output/standard_forms.h"

// The comparison is exact, case included, so "PSL" gives FORM_NONE.
int standard_form_by_name(std::string_view name) {
  if (name == "blast6") return FORM_BLAST6;
  if (name == "psl") return FORM_PSL;
  if (name == "bed") return FORM_BED;
  if (name == "paf") return FORM_PAF;
  if (name == "maf") return FORM_MAF;
  return FORM_NONE;
}

std::vector<PslBlock> psl_blocks(const std::vector<AlignmentColumn>& columns) {
  std::vector<PslBlock> blocks;
  bool in_block = false;
  for (const AlignmentColumn& c : columns) {
    if (c.type != COLUMN_PAIR) {
      in_block = false;
      continue;
    }
    // A block opens with size 0 and is counted up just below, so none stays empty. Pair, pair,
    // gap, pair gives blocks of sizes 2 and 1.
    if (!in_block) blocks.push_back({c.pos1, c.pos2, 0});
    in_block = true;
    blocks.back().size += 1;
  }
  return blocks;
}

namespace {

constexpr unsigned char CODE_N = 6;

// The remainder folds case, as lower-case codes lie 16 above upper-case ones: 6 and 22 both count.
bool is_n(unsigned char code) { return code % 16 == CODE_N; }

}  // namespace

PslCounts psl_counts(const std::vector<PslBlock>& blocks, const unsigned char* seq1,
                     const unsigned char* seq2) {
  PslCounts n{};
  for (size_t b = 0; b < blocks.size(); ++b) {
    const PslBlock& block = blocks[b];
    for (int t = 0; t < block.size; ++t) {
      unsigned char x = seq1[block.start1 + t], y = seq2[block.start2 + t];
      // Tested first, so N against N is not counted as a match.
      if (is_n(x) || is_n(y))
        ++n.n_count;
      else if (x % 16 == y % 16)
        ++(x > 15 ? n.rep_matches : n.matches);
      else
        ++n.mismatches;
    }
    // The last block has no successor to measure a gap to.
    if (b + 1 == blocks.size()) break;
    const PslBlock& next = blocks[b + 1];
    // A block at 10 of size 5 followed by one at 18 leaves a gap of 3.
    int gap1 = next.start1 - (block.start1 + block.size);
    int gap2 = next.start2 - (block.start2 + block.size);
    if (gap1 > 0) {
      ++n.q_num_insert;
      n.q_base_insert += gap1;
    }
    if (gap2 > 0) {
      ++n.t_num_insert;
      n.t_base_insert += gap2;
    }
  }
  return n;
}

ColumnCounts column_counts(const std::vector<AlignmentColumn>& columns,
                           const unsigned char* seq1, const unsigned char* seq2) {
  ColumnCounts n{};
  // Starting from a pair makes a gap in the first column count as an opening.
  int previous = COLUMN_PAIR;
  for (const AlignmentColumn& c : columns) {
    ++n.columns;
    if (c.type == COLUMN_PAIR) {
      ++(pair_kind(seq1[c.pos1], seq2[c.pos2]) == PAIR_SAME ? n.identical : n.mismatches);
    } else {
      ++n.gap_bases;
      // A change of gap kind opens a new gap without a pair between: two columns of one kind and
      // then one of the other give 3 gap bases and 2 openings.
      if (c.type != previous) ++n.gap_opens;
    }
    previous = c.type;
  }
  return n;
}
