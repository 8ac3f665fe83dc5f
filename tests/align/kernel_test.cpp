#include "align/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/feature.h"
#include "core/config.h"
#include "support/common_fixture.h"

namespace {

constexpr int MINF = KERNEL_MINUS_INFINITY;

using test_support::codes;

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::default_scoring();
    feature.buffer01 = static_cast<int*>(std::calloc(BUFFER01_SIZE + 1, sizeof(int)));
  }
  void TearDown() override { std::free(feature.buffer01); }

  int border(const std::string& a, const std::string& b, int limit) {
    auto s1 = codes(a), s2 = codes(b);
    return alignment_SG_score_Border(s1.data(), 0, static_cast<int>(a.size()), s2.data(), 0,
                                     static_cast<int>(b.size()), limit, test_support::kernel_scoring(), feature.buffer01);
  }

  Feature feature{};
};

TEST_F(KernelTest, FloorDecidesGiveUpOnAPerfectDiagonal) {
  EXPECT_EQ(border("ACGTACGTAC", "ACGTACGTAC", 20), 50);
  EXPECT_EQ(border("ACGTACGTAC", "ACGTACGTAC", 19), -19);
}

TEST_F(KernelTest, ResultIsNotBoundedByTheFloor) {
  delta = 2;
  EXPECT_EQ(border("AACT", "CTAGAG", 25), -26);
  delta = 3;
  EXPECT_EQ(border("ATCACAGT", "CTACACTGCTC", 20), MINF);
}

TEST_F(KernelTest, EmptySegmentsScoreAPureGap) {
  struct Case { const char* a; const char* b; int expected; };
  for (Case t : {Case{"", "", 0}, Case{"", "A", -16}, Case{"", "ACGTA", -32},
                 Case{"ACG", "", -24}})
    EXPECT_EQ(border(t.a, t.b, 25), t.expected) << "'" << t.a << "' / '" << t.b << "'";
}

// Each call clears its current rows to 0 first: in the first step the
// indices outside the rectangle read 0, whatever earlier calls left there.
TEST_F(KernelTest, FirstStepReadsClearedRowsOutsideTheRectangle) {
  const int D = 2 * (delta + 1);
  EXPECT_EQ(border("A", "A", 10), 5);  // zeros stop the pruning
  for (int k = 0; k < 4 * (D + 1); ++k) feature.buffer01[k] = MINF;
  EXPECT_EQ(border("A", "A", 10), 5);  // what the buffer held does not matter
  for (int k = 0; k < 4 * (D + 1); ++k) feature.buffer01[k] = 12345;
  EXPECT_EQ(border("A", "A", 10), 5);
}

// P X Q R against P Q Y R: the best path leaves the start diagonal by three
// diagonals around Q, which the band allows only from delta = 2 on.
TEST_F(KernelTest, DetourNeedsAWideEnoughBand) {
  const std::string P = "GATTACAGCTTG", Q = "CAGTCCATGGAC", R = "TTAGCACGTAGG";
  const std::string a = P + "TTT" + Q + R, b = P + Q + "AAA" + R;
  delta = 2;
  EXPECT_EQ(border(a, b, 200), 5 * 36 - 2 * 24);
  delta = 1;
  EXPECT_LT(border(a, b, 200), 5 * 36 - 2 * 24);
}

TEST_F(KernelTest, RightExtensionOverMismatchesOnlyKeepsZero) {
  auto s1 = codes("AAAA"), s2 = codes("CCCC");
  int best = 0, e1 = 0, e2 = 0;
  right_alignment_SG_score_Border(s1.data(), 0, 4, s2.data(), 0, 4, 25, &best, &e1, &e2, test_support::kernel_scoring(), feature.buffer01);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(e1, 0);
  EXPECT_EQ(e2, 0);
}

// The 12 transversions cost 48, but no band end falls below the floor -25,
// so the extension goes through them.
TEST_F(KernelTest, ExtensionCrossesAPoorStretchBothWays) {
  const std::string text = "GATTACAGCTTGCAGTCCATGGACTTAGCA" + std::string(12, 'A') +
                           "CGTAGGCTAACTGGATCCAT";
  const std::string other = "GATTACAGCTTGCAGTCCATGGACTTAGCA" + std::string(12, 'C') +
                            "CGTAGGCTAACTGGATCCAT";
  auto s1 = codes(text), s2 = codes(other);
  int best = 0, e1 = 0, e2 = 0;
  right_alignment_SG_score_Border(s1.data(), 0, 62, s2.data(), 0, 62, 25, &best, &e1, &e2, test_support::kernel_scoring(), feature.buffer01);
  EXPECT_EQ(best, 202);
  EXPECT_EQ(e1, 62);
  EXPECT_EQ(e2, 62);
  best = 0;
  int b1 = 62, b2 = 62;
  left_alignment_SG_score_Border(s1.data(), 62, 62, s2.data(), 62, 62, 25, &best, &b1, &b2, test_support::kernel_scoring(), feature.buffer01);
  EXPECT_EQ(best, 202);
  EXPECT_EQ(b1, 0);
  EXPECT_EQ(b2, 0);
}

TEST_F(KernelTest, ZeroRoomChangesNothing) {
  auto s1 = codes("ACGT"), s2 = codes("ACGT");
  int best = 0, e1 = 4, e2 = 4;
  right_alignment_SG_score_Border(s1.data(), 4, 0, s2.data(), 4, 0, 25, &best, &e1, &e2, test_support::kernel_scoring(), feature.buffer01);
  int b1 = 0, b2 = 0;
  left_alignment_SG_score_Border(s1.data(), 0, 0, s2.data(), 0, 4, 25, &best, &b1, &b2, test_support::kernel_scoring(), feature.buffer01);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(e1, 4);
  EXPECT_EQ(e2, 4);
  EXPECT_EQ(b1, 0);
  EXPECT_EQ(b2, 0);
}

// An equal score met later does not replace the best cell: across steps
// (20 after four matches and again after -10 +10), and within a step (the
// short-ahead arm comes before the long-ahead arm).
TEST_F(KernelTest, TiesKeepTheCellComputedFirst) {
  {
    auto s1 = codes("AAAACCTAA"), s2 = codes("AAAATTGAA");
    int best = 0, e1 = 100, e2 = 200;
    right_alignment_SG_score_Border(s1.data(), 0, 9, s2.data(), 0, 9, 25, &best, &e1, &e2, test_support::kernel_scoring(), feature.buffer01);
    EXPECT_EQ(best, 20);
    EXPECT_EQ(e1, 4);
    EXPECT_EQ(e2, 4);
  }
  {
    // Equal lengths: the second segment is the short one, so the cell one
    // letter ahead in the second sequence lies on the short-ahead arm.
    auto s1 = codes("AAAAACGCGCGCGCG"), s2 = codes("AAAAAGCGCGCGCGC");
    int best = 0, e1 = 0, e2 = 0;
    right_alignment_SG_score_Border(s1.data(), 0, 15, s2.data(), 0, 15, 25, &best, &e1, &e2, test_support::kernel_scoring(), feature.buffer01);
    EXPECT_EQ(best, 25 - 16 + 45);
    EXPECT_EQ(e1, 14);
    EXPECT_EQ(e2, 15);
  }
}

// Plain full-table programme over the same band, used as a reference.
struct Reference {
  int len1, len2, c, D;
  std::vector<int64_t> M, I;
  int64_t& m(int i1, int i2) { return M[i1 * (len2 + 1) + i2]; }
  int64_t& g(int i1, int i2) { return I[i1 * (len2 + 1) + i2]; }
  int band(int i1, int i2) const { return len1 < len2 ? c + i2 - i1 : c + i1 - i2; }
  bool in_band(int i1, int i2) const {
    return i1 >= 0 && i2 >= 0 && band(i1, i2) >= 0 && band(i1, i2) <= D;
  }

  // letter(seq, i) gives the address of letter i of a segment.
  template <class L1, class L2>
  Reference(int n1, int n2, int d, L1 letter1, L2 letter2)
      : len1(n1), len2(n2), c(delta + 1), D(d), M((n1 + 1) * (n2 + 1), MINF), I(M) {
    const int64_t open = Parameters.gap_open, ext = Parameters.gap_extend;
    for (int i1 = 0; i1 <= len1; ++i1)
      for (int i2 = 0; i2 <= len2; ++i2) {
        if (!in_band(i1, i2)) continue;
        if (i1 == 0 || i2 == 0) {
          int x = i1 + i2;
          m(i1, i2) = x == 0 ? 0 : MINF;
          g(i1, i2) = x == 0 ? MINF : open + (x - 1) * ext;
          continue;
        }
        const unsigned char *p1 = letter1(i1), *p2 = letter2(i2);
        int64_t s = p1 == p2 ? MINF : substitution_matrix[*p1][*p2];
        m(i1, i2) = s + std::max(m(i1 - 1, i2 - 1), g(i1 - 1, i2 - 1));
        int64_t best = INT64_MIN;
        if (in_band(i1 - 1, i2)) best = std::max({best, g(i1 - 1, i2) + ext, m(i1 - 1, i2) + open});
        if (in_band(i1, i2 - 1)) best = std::max({best, g(i1, i2 - 1) + ext, m(i1, i2 - 1) + open});
        g(i1, i2) = best;
      }
  }

  // The first cell of maximal M above 0 in sweep order, as (i1, i2, score).
  void best_cell(int* b1, int* b2, int* score) {
    const int ns = std::min(len1, len2), nl = std::max(len1, len2);
    *b1 = *b2 = 0;
    *score = 0;
    for (int j = 0; j < ns; ++j)
      for (int k = std::max(0, c + j + 1 - ns); k <= std::min(D, c + nl - j - 1); ++k) {
        int iS = k < c ? j + 1 + c - k : j + 1, iL = k < c ? j + 1 : j + 1 + k - c;
        int i1 = len1 < len2 ? iS : iL, i2 = len1 < len2 ? iL : iS;
        if (m(i1, i2) > *score) {
          *score = static_cast<int>(m(i1, i2));
          *b1 = i1;
          *b2 = i2;
        }
      }
  }
};

std::string random_letters(std::mt19937& rng, int n, const char* pool) {
  std::string s;
  const int size = static_cast<int>(std::strlen(pool));
  for (int i = 0; i < n; ++i) s += pool[rng() % size];
  return s;
}

// Mutated copy: substitutions and short indels, so the best paths use gaps.
std::string mutate(std::mt19937& rng, const std::string& s) {
  std::string out;
  for (char ch : s) {
    int r = rng() % 20;
    if (r == 0) continue;
    if (r == 1) out += "ACGT"[rng() % 4];
    out += r == 2 ? "ACGT"[rng() % 4] : ch;
  }
  return out;
}

// With a floor far below every real score nothing reachable is pruned, so
// the kernel must agree with the full-table programme on the border score
// and on the extensions' best cell. Runs reuse one buffer with varying bands.
TEST_F(KernelTest, AgreesWithFullTableProgramme) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    delta = rng() % 5;
    std::string a = random_letters(rng, 1 + rng() % 40, "ACGT");
    std::string b = rng() % 3 ? mutate(rng, a) : random_letters(rng, rng() % 40, "ACGTN");
    if (round % 2) std::swap(a, b);
    auto s1 = codes(a), s2 = codes(b);
    const int n1 = static_cast<int>(a.size()), n2 = static_cast<int>(b.size());
    auto fwd1 = [&](int i) { return s1.data() + i - 1; };
    auto fwd2 = [&](int i) { return s2.data() + i - 1; };
    Reference ref(n1, n2, std::abs(n1 - n2) + 2 * (delta + 1), fwd1, fwd2);
    if (std::abs(n1 - n2) <= 40) {
      int64_t expected = std::max(ref.m(n1, n2), ref.g(n1, n2));
      EXPECT_EQ(border(a, b, 100000000), expected) << a << " / " << b << " delta " << delta;
    }
    Reference ext(n1, n2, 2 * (delta + 1), fwd1, fwd2);
    int r1, r2, rscore;
    ext.best_cell(&r1, &r2, &rscore);
    int best = 0, e1 = 7, e2 = 9;
    right_alignment_SG_score_Border(s1.data(), 0, n1, s2.data(), 0, n2, 100000000, &best, &e1,
                                    &e2, test_support::kernel_scoring(), feature.buffer01);
    EXPECT_EQ(best, rscore) << a << " / " << b;
    if (rscore > 0) {
      EXPECT_EQ(e1, r1);
      EXPECT_EQ(e2, r2);
    }
    auto back1 = [&](int i) { return s1.data() + n1 - i; };
    auto back2 = [&](int i) { return s2.data() + n2 - i; };
    Reference left(n1, n2, 2 * (delta + 1), back1, back2);
    left.best_cell(&r1, &r2, &rscore);
    best = 0;
    int b1 = n1, b2 = n2;
    left_alignment_SG_score_Border(s1.data(), n1, n1, s2.data(), n2, n2, 100000000, &best, &b1,
                                   &b2, test_support::kernel_scoring(), feature.buffer01);
    EXPECT_EQ(best, rscore) << a << " / " << b;
    EXPECT_EQ(b1, n1 - r1);
    EXPECT_EQ(b2, n2 - r2);
  }
}

// One array for both segments: a letter never pairs with itself, so a
// stretch on the main diagonal must be aligned on the neighbouring ones.
TEST_F(KernelTest, SelfComparisonAvoidsTheSameLetter) {
  const std::string text = "ACACACACACGTTGCAAACACACACACAGTGTGCA";
  auto s = codes(text);
  const int n = 12;
  for (int from2 : {5, 6, 8}) {
    auto l1 = [&](int i) { return s.data() + 5 + i - 1; };
    auto l2 = [&](int i) { return s.data() + from2 + i - 1; };
    Reference ref(n, n, 2 * (delta + 1), l1, l2);
    int expected = static_cast<int>(std::max(ref.m(n, n), ref.g(n, n)));
    EXPECT_EQ(alignment_SG_score_Border(s.data(), 5, n, s.data(), from2, n, 100000000, test_support::kernel_scoring(), feature.buffer01),
              expected)
        << from2;
  }
  // On the main diagonal the pair scores never count: the result stays below
  // what the identical copy in another array gives.
  auto copy = codes(text);
  EXPECT_LT(alignment_SG_score_Border(s.data(), 0, 10, s.data(), 0, 10, 1000, test_support::kernel_scoring(), feature.buffer01),
            alignment_SG_score_Border(s.data(), 0, 10, copy.data(), 0, 10, 1000, test_support::kernel_scoring(), feature.buffer01));
  int best = 0, e1 = 0, e2 = 0;
  right_alignment_SG_score_Border(s.data(), 0, 10, s.data(), 0, 10, 25, &best, &e1, &e2, test_support::kernel_scoring(), feature.buffer01);
  EXPECT_NE(e1, e2);
}

}  // namespace
