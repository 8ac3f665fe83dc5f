/*
 * Checks the alignment filter from its formulas up to the list it leaves behind: trinucleotide
 * entropy and mutual information on hand-filled tables, then the verdict on single alignments,
 * then the relinking of a whole list. The filter reads its entropy threshold and background
 * probabilities from globals, so the fixture saves them, installs a small known background and
 * restores them after each test. Tests set Parameters.min_entropy before they call the filter,
 * while the score threshold of 10 comes from the fixture's feature.
 */
#include "core/tuple_pool.h"
#include "postproc/filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ma.h"
#include "core/feature.h"
#include "core/config.h"
#include "core/tuple.h"
#include "stats/distance_model.h"
#include "support/common_fixture.h"

namespace {

using test_support::codes;  // A 0, C 1, G 2, T 3

// A ungapped alignment of `length` columns from position 0 of both records,
// covered by one tuple; allocated the way assembly allocates.
MA* ungapped(int length, int score, int chunk2 = 0) {
  tuple* t = static_cast<tuple*>(calloc(1, sizeof(tuple)));
  // pos is the end of the tuple, so with size equal to length it covers 0 to length, and diagonal
  // 0 puts it at the same place in both records.
  t->pos = length;
  t->diag = 0;
  t->size = length;
  return test_support::new_ma(0, 0, length, length, score, t, chunk2);
}

// The 66 letters of an order-3 de Bruijn sequence: all 64 trinucleotides once.
std::string allTrinucleotides() {
  std::string out;
  // a[0] stays 0 and serves as the letter before the first position, which a[t - p] reads when t
  // equals p.
  std::vector<int> a(4 * 3, 0);
  // Standard Lyndon-word construction of B(4, 3).
  auto db = [&](auto&& self, int t, int p) -> void {
    if (t > 3) {
      // Only words whose period divides 3 are emitted, and just one period of them: AAA has period
      // 1 and adds a single A, AAC adds all three letters, ACA has period 2 and adds nothing.
      if (3 % p == 0)
        for (int j = 1; j <= p; ++j) out += "ACGT"[a[j]];
      return;
    }
    a[t] = a[t - p];
    self(self, t + 1, p);
    // A letter larger than the repeated one starts a word with no shorter period, so the period
    // becomes t.
    for (int j = a[t - p] + 1; j < 4; ++j) {
      a[t] = j;
      self(self, t + 1, t);
    }
  };
  db(db, 1, 1);
  // The 64 letters form a circle; repeating the first two at the end makes the windows that cross
  // the seam readable in a straight text, giving 66 letters and 64 windows.
  return out + out.substr(0, 2);
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Parameters;
    saved_background_ = gv_word_pair_probabilities;
    feature_.trinuc.pairs = int_directtable(64, 64);
    feature_.min_score = 10;
    background_ = double_directtable(64, 64);
    for (int i = 0; i < 64; ++i)
      for (int j = 0; j < 64; ++j) background_[i][j] = 0.01;
    gv_word_pair_probabilities.probabilities = background_;
    // Both members refer to the same table, so a value a test changes through background_ is seen
    // through either.
    gv_word_pair_probabilities.prtable = background_[0];
  }
  void TearDown() override {
    // The globals are restored before the tables are freed, so they are not left pointing at
    // released memory.
    Parameters = saved_;
    gv_word_pair_probabilities = saved_background_;
    free(feature_.trinuc.pairs);
    free(background_);
  }
  TuplePool pool_{};
  Feature WithPool() {
    Feature f{};
    f.tuple_pool = &pool_;
    return f;
  }
  // The pool is declared before the feature, and both live in the fixture, so the pointer stored
  // by WithPool stays valid for the whole test.
  Feature feature_ = WithPool();
  double** background_ = nullptr;

 private:
  ParametersRecord saved_;
  WordPairProbabilities saved_background_;
};

TEST_F(FilterTest, TrinucleotideEntropyInBits) {
  int counts[64] = {};
  EXPECT_EQ(trinucleotideEntropy(counts), 0.0);
  // The index reads the letters as base 4 digits, first letter highest: ACG is 0*16 + 1*4 + 2 = 6.
  // The counts 3, 3, 2, 2 give shares of 0.3 twice and 0.2 twice.
  counts[6] = 3;  // ACG
  counts[27] = 3;
  counts[44] = 2;
  counts[49] = 2;
  EXPECT_NEAR(trinucleotideEntropy(counts), -(0.6 * log2(0.3) + 0.4 * log2(0.2)), 1e-12);
  for (int& c : counts) c = 1;
  EXPECT_NEAR(trinucleotideEntropy(counts), 6.0, 1e-12);
  EXPECT_EQ(static_cast<float>(trinucleotideEntropy(counts)), 6.0f);
}

TEST_F(FilterTest, MutualInformationUsesObservedSharesAndBackground) {
  int** pairs = feature_.trinuc.pairs;
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) pairs[i][j] = 0;
  EXPECT_EQ(mutualInformation(pairs), 0.0);
  pairs[6][6] = 3;    // identical: q = 3/4
  pairs[6][7] = 1;    // different: q = background 0.01
  pairs[27][24] = 2;  // different, background 0: adds nothing
  background_[27][24] = 0.0;
  // Six pairs are counted, so the identical cell enters with 3/6 = 0.5. A differing cell enters
  // with its background value whatever its count, and one with background 0 has to be skipped
  // because 0 * log(0) is not a number. Dividing by log(2) gives bits.
  double expected = (0.5 * log(0.5) + 0.01 * log(0.01)) / log(2.0);
  EXPECT_NEAR(mutualInformation(pairs), expected, 1e-12);
  EXPECT_LE(mutualInformation(pairs), 0.0);
}

TEST_F(FilterTest, ScoreNotAboveThresholdIsDroppedUntouched) {
  std::vector<unsigned char> s = codes("ACGTTGCAAC");
  MA* ma = ungapped(10, 10);  // equal to min_score
  // A marker value that would be overwritten if the entropy were computed. The result 1 means drop
  // and 0 means keep; the record itself is not freed by the call.
  ma->entropy = 1.5f;
  EXPECT_EQ(testAlignment(&feature_, ma, s.data(), s.data()), 1);
  EXPECT_EQ(ma->entropy, 1.5f);  // nothing computed
  ma->score = 11;
  Parameters.min_entropy = 0.0;
  EXPECT_EQ(testAlignment(&feature_, ma, s.data(), s.data()), 0);
  free(ma->tuples);
  free(ma);
}

TEST_F(FilterTest, LowEntropyAlignmentsDependOnTheThreshold) {
  struct Case {
    std::string letters;
    double min_entropy;
    int dropped;
  };
  // An entropy equal to the threshold is kept, as the cases 0 against 0.0 and 6 against 6.0 show.
  const Case cases[] = {
      {"AAAAAAAAAAAA", 2.8, 1}, {"AAAAAAAAAAAA", 0.0, 0},  // poly-A: entropy 0
      {"AC", 2.8, 1},           {"AC", 0.0, 0},            // no trinucleotide
      {allTrinucleotides(), 6.0, 0},                       // entropy 6
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> s = codes(c.letters);
    Parameters.min_entropy = c.min_entropy;
    // A score of 100 is well above min_score, so entropy alone decides.
    MA* ma = ungapped(static_cast<int>(c.letters.size()), 100);
    ma->transitions = 7;  // cleared before counting
    EXPECT_EQ(testAlignment(&feature_, ma, s.data(), s.data()), c.dropped) << c.letters;
    EXPECT_EQ(ma->transitions, 0);
    if (c.letters.size() == 66) {
      // The 63 cells each have share 1/63, so their terms add up to log2(1/63), which is
      // -log2(63).
      EXPECT_EQ(ma->entropy, 6.0f);
      // 63 identical pairs seen once each (AAA is never a pair).
      EXPECT_FLOAT_EQ(ma->mutual_info, static_cast<float>(-log2(63.0)));
    } else {
      EXPECT_EQ(ma->entropy, 0.0f) << c.letters;
      EXPECT_EQ(ma->mutual_info, 0.0f) << c.letters;
    }
    free(ma->tuples);
    free(ma);
  }
}

TEST_F(FilterTest, StatisticsAndMinimumEntropyOfAMismatch) {
  // One transversion: tri_same has ACG 2, CGT 1 (entropy 0.918), the two
  // single tables are more varied.
  std::vector<unsigned char> s1 = codes("ACGTACGT");
  std::vector<unsigned char> s2 = codes("ACGAACGT");
  Parameters.min_entropy = 0.0;
  MA* ma = ungapped(8, 100);
  EXPECT_EQ(testAlignment(&feature_, ma, s1.data(), s2.data()), 0);
  EXPECT_EQ(ma->transversions, 1);
  EXPECT_EQ(ma->mismatch_codon1[0], 1);
  float same = static_cast<float>(-(2.0 / 3 * log2(2.0 / 3) + 1.0 / 3 * log2(1.0 / 3)));
  EXPECT_FLOAT_EQ(ma->entropy, same);
  double mi = (2.0 / 6 * log(2.0 / 6) + 1.0 / 6 * log(1.0 / 6) + 3 * 0.01 * log(0.01)) / log(2.0);
  EXPECT_FLOAT_EQ(ma->mutual_info, static_cast<float>(mi));
  // Just above 0.918, so the same record is now dropped for its lowest entropy.
  Parameters.min_entropy = 0.92;
  EXPECT_EQ(testAlignment(&feature_, ma, s1.data(), s2.data()), 1);
  free(ma->tuples);
  free(ma);
}

TEST_F(FilterTest, FilterRelinksTheKeptRecords) {
  // Second file: two records; the third alignment lies in the second one.
  std::string varied = "ACGTTGCAACGGTCAT";
  std::vector<unsigned char> first = codes(varied);
  std::vector<unsigned char> data2 = codes("AAAAAAAAAAAAAAAA" + varied);
  // Alignment positions count from the start of their record, so chunk2 1 is read from offset 16,
  // where the varied letters begin.
  int chunkstart2[2] = {0, 16};
  Parameters.min_entropy = 1.0;
  struct Case {
    std::vector<int> scores;  // > 10 kept when varied
    std::vector<int> chunk2;
    std::vector<int> kept;    // indexes of the kept records
  };
  // The cases drop a record from the middle, the tail, the head and the whole list, since each
  // changes different links.
  const Case cases[] = {
      {{50, 5, 60}, {1, 1, 1}, {0, 2}},
      {{50, 5, 5}, {1, 1, 1}, {0}},
      {{5, 50, 50}, {1, 0, 1}, {2}},  // the chunk2 0 record is poly-A
      {{5, 5}, {1, 1}, {}},
  };
  for (const Case& c : cases) {
    std::vector<MA*> records;
    for (size_t i = 0; i < c.scores.size(); ++i) {
      records.push_back(ungapped(16, c.scores[i], c.chunk2[i]));
      if (i) records[i - 1]->next = records[i];
    }
    feature_.ma_first = records.front();
    feature_.ma_last = records.back();
    filterAlignments(&feature_, first.data(), data2.data(), chunkstart2);
    std::vector<MA*> got;
    for (MA* m = feature_.ma_first; m; m = m->next) got.push_back(m);
    std::vector<MA*> expected;
    for (int k : c.kept) expected.push_back(records[k]);
    // Pointers are compared, so the filter must keep the original records in their order. Only
    // kept records are freed below; dropped ones are not touched again after the call.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(feature_.ma_last, expected.empty() ? nullptr : expected.back());
    for (MA* m : got) {
      free(m->tuples);
      free(m);
    }
  }
}

}  // namespace
