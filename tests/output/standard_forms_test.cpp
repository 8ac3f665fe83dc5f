// The standard result forms over hand-made alignments: block lists and their
// counts, BLAST's number formats, and the exact line of every form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/standard_forms.h"

namespace {

// Letter codes of a text in the stored alphabet.
std::vector<unsigned char> codes(const std::string& text) {
  const std::string alphabet = "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb";
  std::vector<unsigned char> out;
  for (char ch : text) out.push_back(static_cast<unsigned char>(alphabet.find(ch)));
  out.push_back(0);
  return out;
}

// Columns of two aligned rows ('-' for a gap), positions from (from1, from2).
std::vector<AlignmentColumn> columns(const std::string& row1, const std::string& row2,
                                     int from1 = 0, int from2 = 0) {
  std::vector<AlignmentColumn> out;
  int p1 = from1, p2 = from2;
  for (size_t i = 0; i < row1.size(); ++i) {
    int type = row1[i] == '-' ? COLUMN_GAP2 : row2[i] == '-' ? COLUMN_GAP1 : COLUMN_PAIR;
    out.push_back({type, type == COLUMN_PAIR ? 1 : 3, p1, p2});
    p1 += type != COLUMN_GAP2;
    p2 += type != COLUMN_GAP1;
  }
  return out;
}

std::string ungapped(const std::string& row) {
  std::string out;
  for (char ch : row)
    if (ch != '-') out += ch;
  return out;
}

TEST(PslCounts, EveryPairColumnCountsOnceAndInsertsComeFromTheBlocks) {
  struct Case {
    const char* row1;
    const char* row2;
    PslCounts counts;  // matches, mismatches, rep, N, qNum, qBase, tNum, tBase
    size_t blocks;
  } cases[] = {
      {"ACGT", "ACGA", {3, 1, 0, 0, 0, 0, 0, 0}, 1},
      // lowercase first letter: a repeat match, never a match; its mismatches stay mismatches
      {"acGTa", "ACGTc", {2, 1, 2, 0, 0, 0, 0, 0}, 1},
      // N on either side, either case, only in nCount (also N against N)
      {"ANnAA", "ANAnN", {1, 0, 0, 4, 0, 0, 0, 0}, 1},
      // a first-sequence letter against a gap is a query insert, and the other way round
      {"AC-GTT--A", "A-TGTTCCA", {5, 0, 0, 0, 1, 1, 2, 3}, 3},
      // a run mixing both kinds is one insert on each side
      {"AA--CCA", "AAGG--A", {3, 0, 0, 0, 1, 2, 1, 2}, 2},
      // U against T is not the same letter for PSL
      {"UT", "TT", {1, 1, 0, 0, 0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> s1 = codes(ungapped(c.row1)), s2 = codes(ungapped(c.row2));
    std::vector<PslBlock> blocks = psl_blocks(columns(c.row1, c.row2));
    PslCounts n = psl_counts(blocks, s1.data(), s2.data());
    const PslCounts& e = c.counts;
    EXPECT_EQ(blocks.size(), c.blocks) << c.row1;
    EXPECT_EQ(std::vector<int>({n.matches, n.mismatches, n.rep_matches, n.n_count, n.q_num_insert,
                                n.q_base_insert, n.t_num_insert, n.t_base_insert}),
              std::vector<int>({e.matches, e.mismatches, e.rep_matches, e.n_count,
                                e.q_num_insert, e.q_base_insert, e.t_num_insert,
                                e.t_base_insert}))
        << c.row1 << " / " << c.row2;
    int sizes = 0;
    for (const PslBlock& b : blocks) sizes += b.size;
    EXPECT_EQ(n.matches + n.mismatches + n.rep_matches + n.n_count, sizes);
  }
}

TEST(ColumnCounts, GapRunsOfEachKindOpenOnce) {
  struct Case {
    const char* row1;
    const char* row2;
    int identical, mismatches, gap_opens, gap_bases;
  } cases[] = {
      {"ACGT", "aCGu", 4, 0, 0, 0},  // case and U/T as the alignment text reads them
      {"AC--GT", "ACTTGA", 3, 1, 1, 2},
      {"AA--CCA", "AAGG--A", 3, 0, 2, 4},  // two kinds back to back: two openings
      {"A-A-A", "AGATA", 3, 0, 2, 2},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> s1 = codes(ungapped(c.row1)), s2 = codes(ungapped(c.row2));
    ColumnCounts n = column_counts(columns(c.row1, c.row2), s1.data(), s2.data());
    EXPECT_EQ(n.columns, static_cast<int>(std::string(c.row1).size()));
    EXPECT_EQ(n.identical, c.identical) << c.row1;
    EXPECT_EQ(n.mismatches, c.mismatches) << c.row1;
    EXPECT_EQ(n.gap_opens, c.gap_opens) << c.row1;
    EXPECT_EQ(n.gap_bases, c.gap_bases) << c.row1;
  }
}

TEST(BlastNumbers, TheThresholdsOfBlastTabular) {
  struct Case {
    double value;
    const char* evalue;
    const char* bits;
  } cases[] = {
      {0.0, "0.0", "0.0"},
      {9.9e-181, "0.0", "0.0"},
      {1.0e-180, "1.00e-180", "0.0"},
      {0.000899, "8.99e-04", "0.0"},
      {0.0009, "0.001", "0.0"},
      {0.09999, "0.100", "0.1"},
      {0.1, "0.10", "0.1"},
      {9.96, "10.0", "10.0"},
      {10.0, "10", "10.0"},
      {99.9, "100", "99.9"},
      {99.95, "100", "99"},  // above 99.9 the bit score is truncated to an integer
      {9750.7, "9751", "9750"},
      {99999.0, "99999", "99999"},
      {100001.0, "100001", "1.000e+05"},
  };
  for (const Case& c : cases) {
    char text[64];
    format_blast_evalue(text, sizeof text, c.value);
    EXPECT_STREQ(text, c.evalue) << c.value;
    format_blast_bits(text, sizeof text, c.value);
    EXPECT_STREQ(text, c.bits) << c.value;
  }
}

std::string written(void (*writer)(FILE*, const StandardEntry&), const StandardEntry& e) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  writer(out, e);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Record 1 has 20 letters and is read on its reverse complement: the
// alignment covers 5..13 there, i.e. 7..15 of the forward strand; record 2
// has 30 letters, covered 10..19.
struct ReverseEntry : ::testing::Test {
  std::string row1 = "AcG-TTNAGC", row2 = "ACGATTAA-C";
  std::vector<unsigned char> seq1 = codes("GGGGG" + ungapped(row1) + "GGGGGGG");
  std::vector<unsigned char> seq2 = codes("TTTTTTTTTT" + ungapped(row2) + "TTTTTTTTTTT");
  std::vector<AlignmentColumn> cols = columns(row1, row2, 5, 10);
  StandardEntry entry{"q", "s", 20, 30, true, 5, 14, 10, 19, 40, 2.5e-10, 21.04,
                      seq1.data(), seq2.data(), &cols};
};

TEST_F(ReverseEntry, EveryFormOnTheForwardCoordinatesItsStandardUses) {
  // 7 of 10 columns identical (c/C counts), N/A a mismatch, two gap runs
  EXPECT_EQ(written(write_blast6, entry), "q\ts\t70.000\t10\t1\t2\t7\t15\t19\t11\t2.50e-10\t21.0\n");
  EXPECT_EQ(written(write_psl, entry),
            "6\t0\t1\t1\t1\t1\t1\t1\t-\tq\t20\t6\t15\ts\t30\t10\t19\t"
            "3\t3,4,1,\t5,8,13,\t10,14,18,\n");
  EXPECT_EQ(written(write_bed, entry), "q\t6\t15\ts:10-19\t21\t-\n");
  EXPECT_EQ(written(write_paf, entry),
            "q\t20\t6\t15\t-\ts\t30\t10\t19\t7\t10\t255\tNM:i:3\tAS:i:40\tZE:f:2.5e-10\t"
            "ZB:f:21.0\tcg:Z:3M1D4M1I1M\n");
  EXPECT_EQ(written(write_maf, entry),
            "a score=40 E=2.5e-10\n"
            "s s 10 9 + 30 ACGATTAA-C\n"
            "s q 5 9 - 20 AcG-TTNAGC\n"
            "\n");
}

TEST_F(ReverseEntry, BedScoreStaysWithinZeroToAThousand) {
  for (auto [bits, score] : {std::pair{-3.0, "0"}, {1000.4, "1000"}, {5000.0, "1000"}}) {
    entry.bits = bits;
    std::string line = written(write_bed, entry);
    EXPECT_EQ(line, std::string("q\t6\t15\ts:10-19\t") + score + "\t-\n");
  }
}

TEST(FormNames, OnlyTheExactNames) {
  EXPECT_EQ(standard_form_by_name("blast6"), FORM_BLAST6);
  EXPECT_EQ(standard_form_by_name("psl"), FORM_PSL);
  EXPECT_EQ(standard_form_by_name("bed"), FORM_BED);
  EXPECT_EQ(standard_form_by_name("paf"), FORM_PAF);
  EXPECT_EQ(standard_form_by_name("maf"), FORM_MAF);
  for (const char* name : {"", "PSL", "blast", "psl ", "maf\n"})
    EXPECT_EQ(standard_form_by_name(name), FORM_NONE) << name;
}

}  // namespace
