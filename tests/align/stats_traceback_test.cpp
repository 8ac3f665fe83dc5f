/*
 * Checks the counts that alignment_SG_stats_MA draws from hand-built alignments: 13 mismatch and
 * gap fields left in the MA, and trinucleotide tables left in the Feature. Each test lays out
 * tuples with build, calls run on two letter strings, then compares fields and tables with values
 * worked out by hand. run clears nothing, so a second run within a test needs the checked counters
 * reset first.
 */
#include "align/stats_traceback.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/feature.h"
#include "traceback_fixture.h"

namespace {

using traceback_fixture::codes;
using traceback_fixture::HandAlignment;

// Base-4 index of three letters, with A, C, G as 0, 1, 2 and anything else as 3: ACG gives 0 + 4 +
// 2 = 6.
int trinuc(const char* t) {
  auto value = [](char ch) { return ch == 'A' ? 0 : ch == 'C' ? 1 : ch == 'G' ? 2 : 3; };
  return 16 * value(t[0]) + 4 * value(t[1]) + value(t[2]);
}

using Counts = std::map<std::string, int>;

// Inverse of trinuc: entry 6 becomes A (6 / 16), C (6 / 4 % 4), G (6 % 4). Zero entries are left
// out, so comparing the whole map also proves that no unlisted trinucleotide was counted.
Counts nonzero(const int* table) {
  const char* bases = "ACGT";
  Counts out;
  for (int n = 0; n < 64; n++)
    if (table[n]) out[{bases[n / 16], bases[n / 4 % 4], bases[n % 4]}] = table[n];
  return out;
}

class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    traceback_fixture::default_scoring();
    // The other tables start at zero with the Feature itself; this one is allocated separately, so
    // it is zeroed by hand before anything is counted.
    feature.trinuc.pairs = int_directtable(64, 64);
    for (int n = 0; n < 64; n++)
      for (int m = 0; m < 64; m++) feature.trinuc.pairs[n][m] = 0;
  }
  void TearDown() override { std::free(feature.trinuc.pairs); }

  // Any message on stderr fails the test, as does a nonzero return. With whole = 0 only the
  // columns inside tuples are counted, not the gaps between them.
  void run(const std::string& a, const std::string& b, int whole = 1) {
    s1 = codes(a);
    s2 = codes(b);
    testing::internal::CaptureStderr();
    EXPECT_EQ(alignment_SG_stats_MA(s1.data(), s2.data(), 0, &al.ma, &feature, whole), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }

  // The 13 counting fields, in record order.
  std::vector<int> fields() const {
    const MA& m = al.ma;
    return {m.mismatch_codon1[0], m.mismatch_codon1[1], m.mismatch_codon1[2],
            m.transitions,        m.transversions,      m.gap_columns,
            m.gap_bases1,         m.gap_bases2,         m.gap_opens1,
            m.gap_opens2,         m.mismatch_codon2[0], m.mismatch_codon2[1],
            m.mismatch_codon2[2]};
  }

  // Sum over the whole table, which catches counts in cells that a test does not look up singly.
  int pairs_total() const {
    int total = 0;
    for (int n = 0; n < 64; n++)
      for (int m = 0; m < 64; m++) total += feature.trinuc.pairs[n][m];
    return total;
  }

  Feature feature{};
  HandAlignment al;
  std::vector<unsigned char> s1, s2;
};

TEST_F(StatsTest, OneMismatchResetsOnlyTheSameRoll) {
  traceback_fixture::build(&al, 0, 0, 8, 8, {{0, 0, 8}});
  run("ACGTACGT", "ACGAACGT");
  // The single mismatch, T against A at position 3, has phase 3 % 3 = 0 in both sequences and is a
  // transversion.
  EXPECT_EQ(fields(), (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(nonzero(feature.trinuc.first), (Counts{{"ACG", 2}, {"CGT", 2}, {"GTA", 1}, {"TAC", 1}}));
  EXPECT_EQ(nonzero(feature.trinuc.second),
            (Counts{{"ACG", 2}, {"CGT", 1}, {"CGA", 1}, {"GAA", 1}, {"AAC", 1}}));
  // The same roll starts again after the mismatch: ACG before it, then ACG and CGT from the last
  // four letters.
  EXPECT_EQ(nonzero(feature.trinuc.same), (Counts{{"ACG", 2}, {"CGT", 1}}));
  int** p = feature.trinuc.pairs;
  EXPECT_EQ(p[trinuc("ACG")][trinuc("ACG")], 2);
  EXPECT_EQ(p[trinuc("CGT")][trinuc("CGT")], 1);
  EXPECT_EQ(p[trinuc("CGT")][trinuc("CGA")], 1);
  EXPECT_EQ(p[trinuc("GTA")][trinuc("GAA")], 1);
  EXPECT_EQ(p[trinuc("TAC")][trinuc("AAC")], 1);
  // Eight columns hold 8 - 2 = 6 windows, and the cells above add up to 2 + 1 + 1 + 1 + 1, so no
  // other pair was counted.
  EXPECT_EQ(pairs_total(), 6);
}

TEST_F(StatsTest, PolyANeverEntersThePairTable) {
  traceback_fixture::build(&al, 0, 0, 6, 6, {{0, 0, 6}});
  run("AAAAAA", "AAAAAA");
  EXPECT_EQ(fields(), std::vector<int>(13, 0));
  EXPECT_EQ(nonzero(feature.trinuc.first), (Counts{{"AAA", 4}}));
  EXPECT_EQ(nonzero(feature.trinuc.second), (Counts{{"AAA", 4}}));
  EXPECT_EQ(nonzero(feature.trinuc.same), (Counts{{"AAA", 4}}));
  // AAA facing AAA is left out of the pair table, although the three single tables count all four
  // windows.
  EXPECT_EQ(pairs_total(), 0);
}

TEST_F(StatsTest, GapColumnsAreSkippedByTheRollsAndResetTheSameRoll) {
  traceback_fixture::build(&al, 0, 0, 8, 6, {{0, 0, 3}, {5, 3, 3}});
  run("ACGTTACG", "ACGACG");
  // The two T's of the first sequence face one gap: two gap columns and two bases, but one
  // opening.
  EXPECT_EQ(fields(), (std::vector<int>{0, 0, 0, 0, 0, 2, 2, 0, 1, 0, 0, 0, 0}));
  // With the T's skipped the roll reads ACGACG, which gives CGA and GAC across the gap.
  EXPECT_EQ(nonzero(feature.trinuc.first), (Counts{{"ACG", 2}, {"CGA", 1}, {"GAC", 1}}));
  EXPECT_EQ(nonzero(feature.trinuc.second), (Counts{{"ACG", 2}, {"CGA", 1}, {"GAC", 1}}));
  EXPECT_EQ(nonzero(feature.trinuc.same), (Counts{{"ACG", 2}}));
  // Only the tuples' columns.
  al.ma = MA{};
  traceback_fixture::build(&al, 0, 0, 8, 6, {{0, 0, 3}, {5, 3, 3}});
  // Only the same table is checked again, so only it is cleared; the others still hold the first
  // run's counts.
  for (int n = 0; n < 64; n++) feature.trinuc.same[n] = 0;
  run("ACGTTACG", "ACGACG", 0);
  EXPECT_EQ(fields(), std::vector<int>(13, 0));
  // Without the gap columns nothing resets the same roll between the tuples.
  EXPECT_EQ(nonzero(feature.trinuc.same), (Counts{{"ACG", 2}, {"CGA", 1}, {"GAC", 1}}));
}

TEST_F(StatsTest, CaseAndUFoldIntoIdenticalPairs) {
  traceback_fixture::build(&al, 0, 0, 4, 4, {{0, 0, 4}});
  run("acgU", "ACGT");
  // No mismatch is counted, so lower case against upper case and U against T pass as identical
  // letters.
  EXPECT_EQ(fields(), std::vector<int>(13, 0));
  EXPECT_EQ(nonzero(feature.trinuc.same), (Counts{{"ACG", 1}, {"CGT", 1}}));
}

TEST_F(StatsTest, TransitionsTransversionsAndCodonPhases) {
  // Mismatches at first positions 1 (A/G transition), 2 (C/A transversion)
  // and 5 (T/C transition); second-sequence positions are shifted by one.
  traceback_fixture::build(&al, 0, 1, 6, 7, {{0, 1, 6}});
  run("AACGTT", "CAGAGTC");
  // Phases are positions modulo 3: 1, 2, 5 give 1, 2, 2 in the first sequence, and 2, 3, 6 give 2,
  // 0, 0 in the second.
  EXPECT_EQ(fields(), (std::vector<int>{0, 1, 2, 2, 1, 0, 0, 0, 0, 0, 2, 0, 1}));
}

TEST_F(StatsTest, ShortAlignmentsCountNoTrinucleotide) {
  traceback_fixture::build(&al, 0, 0, 2, 2, {{0, 0, 2}});
  run("AC", "AC");
  EXPECT_TRUE(nonzero(feature.trinuc.first).empty());
  EXPECT_TRUE(nonzero(feature.trinuc.second).empty());
  EXPECT_TRUE(nonzero(feature.trinuc.same).empty());
}

TEST_F(StatsTest, EndStretchesCountTheirGapsWithOneOpeningPerRun) {
  // Left end stretch ACGT / ACGGT traced as ACG-T over ACGGT, tuple CCCCCC,
  // right end stretch CTAA / CTAAC as CTAA- over CTAAC.
  const std::string a = "ACGT" + std::string(6, 'C') + "CTAA";
  const std::string b = "ACGGT" + std::string(6, 'C') + "CTAAC";
  traceback_fixture::build(&al, 0, 0, 14, 16, {{4, 5, 6}});
  run(a, b);
  // Each end stretch leaves one second-sequence letter facing a gap, hence two columns, two bases
  // and two openings.
  EXPECT_EQ(fields(), (std::vector<int>{0, 0, 0, 0, 0, 2, 0, 2, 0, 2, 0, 0, 0}));
  // The rolls run across stretch and tuple boundaries and skip the letters
  // facing gaps; the same roll restarts after each gap.
  EXPECT_EQ(nonzero(feature.trinuc.first)["GTC"], 1);
  EXPECT_EQ(nonzero(feature.trinuc.second)["GTC"], 1);
  EXPECT_EQ(nonzero(feature.trinuc.same).count("GTC"), 0u);
  // After the gap the same roll refills with T, C, C, so TCC is its first window, formed across
  // the tuple's start.
  EXPECT_EQ(nonzero(feature.trinuc.same)["TCC"], 1);
  EXPECT_EQ(nonzero(feature.trinuc.second)["TAA"], 1);
  // The final C of the second sequence faces a gap and never enters the roll, which therefore ends
  // at TAA.
  EXPECT_EQ(nonzero(feature.trinuc.second).count("AAC"), 0u);
}

}  // namespace
