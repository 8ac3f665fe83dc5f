/*
 * Traces short stretches through the three traceback functions and compares their columns, letter
 * lines and step codes with hand-worked paths, with two independent programmes over prefix lengths
 * and with the search kernel's score. The globals delta, Parameters and substitution_matrix steer
 * both sides of such a comparison, so they must be set before the trace and stay unchanged until
 * the reference has run. A left stretch is computed from the tuple backwards, so its columns are
 * reversed before scoring and its reference reads letters backwards. The last tests cover the
 * warnings on inconsistent cells and the order in which walk_alignment calls its steps.
 */
#include "align/traceback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "align/kernel.h"
#include "core/feature.h"
#include "traceback_fixture.h"

namespace {

using traceback_fixture::codes;
using traceback_fixture::Segment;

// This name reappears in the warnings that InconsistentCellsWarnAndAbandonTheStretch compares
// character by character, so a change here needs the same change there.
const StretchTexts kTexts = {"test_stretch()", "test_stretch()"};

// The state must point to a vector of columns, as trace_codes passes it. The column is copied, so
// what is kept does not depend on how long the tracer's own column lives.
void collect(void* state, const AlignmentColumn* column) {
  static_cast<std::vector<AlignmentColumn>*>(state)->push_back(*column);
}

// The random tests cast round % 3 to this type, so the values have to stay 0, 1 and 2. Failure
// messages print the number.
enum Kind { MIDDLE, RIGHT, LEFT };

// Holds one entry per column in sequence order, whichever kind was traced, so top, bottom and
// codes have equal length. reference_trace fills only these three and leaves columns empty.
struct Traced {
  std::vector<AlignmentColumn> columns;
  std::string top, bottom;  // the two letter lines, '-' facing a letter
  std::vector<int> codes;
};

// The default scoring is set again before each test because several tests change delta, the gap
// costs or a matrix entry, and these are globals.
class TracebackTest : public ::testing::Test {
 protected:
  void SetUp() override { traceback_fixture::default_scoring(); }

  // Traces first segment a against b. Middle and right stretches start at
  // position 0; the left stretch ends just before position size (the tuple).
  Traced trace(Kind kind, const std::string& a, const std::string& b) {
    // The letters are kept in members because the random tests read s1 and s2 after the call to
    // score the same input. The next call overwrites them.
    s1 = codes(a);
    s2 = codes(b);
    return trace_codes(kind, s1.data(), s2.data(), static_cast<int>(a.size()),
                       static_cast<int>(b.size()), 0, 0);
  }

  // at1 and at2 are the first positions of the stretch for every kind. The left function takes the
  // position after the last letter instead, hence at1 + len1: with at1 = 4 and len1 = 4 it gets 8
  // and the columns cover 4 to 7.
  Traced trace_codes(Kind kind, const unsigned char* p1, const unsigned char* p2, int len1,
                     int len2, int at1, int at2) {
    Traced t;
    testing::internal::CaptureStderr();
    if (kind == MIDDLE)
      traceback_middle_stretch(p1, at1, len1, p2, at2, len2, &kTexts, collect, &t.columns);
    else if (kind == RIGHT)
      traceback_right_stretch(p1, at1, len1, p2, at2, len2, &kTexts, collect, &t.columns);
    else
      traceback_left_stretch(p1, at1 + len1, len1, p2, at2 + len2, len2, &kTexts, collect,
                             &t.columns);
    // Ends the capture begun above and makes a warning from the traceback fail the test, even if
    // the path itself looks right.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const AlignmentColumn& c : t.columns) {
      // The letter on the gapped side is not looked up, since its position need not hold one: with
      // an empty first sequence pos1 is 0 in an array without letters.
      t.top.push_back(c.type == COLUMN_GAP2 ? '-' : Parameters.alphabet[p1[c.pos1]]);
      t.bottom.push_back(c.type == COLUMN_GAP1 ? '-' : Parameters.alphabet[p2[c.pos2]]);
      t.codes.push_back(c.code);
    }
    return t;
  }

  std::vector<unsigned char> s1, s2;
};

// With one side empty there is a single path, so this fixes the codes alone: 3 and 4 open a gap
// over a letter of the first or second sequence, 5 and 6 continue it. The position on the empty
// side stays at the stretch start.
TEST_F(TracebackTest, GapOnlyStretchOpensThenContinues) {
  Traced t = trace(MIDDLE, "", "ACG");
  EXPECT_EQ(t.top, "---");
  EXPECT_EQ(t.bottom, "ACG");
  EXPECT_EQ(t.codes, (std::vector<int>{4, 6, 6}));
  ASSERT_EQ(t.columns.size(), 3u);
  for (int n = 0; n < 3; n++) {
    EXPECT_EQ(t.columns[n].pos1, 0);
    EXPECT_EQ(t.columns[n].pos2, n);
  }
  t = trace(MIDDLE, "ACG", "");
  EXPECT_EQ(t.codes, (std::vector<int>{3, 5, 5}));
  EXPECT_TRUE(trace(MIDDLE, "", "").columns.empty());
}

TEST_F(TracebackTest, GapsGoLeftBetweenTuplesAndRightInTheLeftStretch) {
  struct Case {
    Kind kind;
    const char *a, *b, *top, *bottom;
    std::vector<int> codes;
  } cases[] = {
      {MIDDLE, "ACGT", "ACGGT", "AC-GT", "ACGGT", {1, 1, 4, 2, 1}},
      {RIGHT, "ACGT", "ACGGT", "AC-GT", "ACGGT", {1, 1, 4, 2, 1}},
      {MIDDLE, "AA", "AAA", "-AA", "AAA", {4, 2, 1}},
      {MIDDLE, "AAA", "AA", "AAA", "-AA", {3, 2, 1}},
      // Computed from the tuple leftwards: the code of a column refers to
      // its right neighbour, and the opening is the gap run's last column.
      {LEFT, "ACGT", "ACGGT", "ACG-T", "ACGGT", {1, 1, 2, 4, 1}},
      {LEFT, "AA", "AAA", "AA-", "AAA", {1, 2, 4}},
      {MIDDLE, "CTAA", "CTAAC", "CTAA-", "CTAAC", {1, 1, 1, 1, 4}},
      {RIGHT, "CTAA", "CTAAC", "CTAA-", "CTAAC", {1, 1, 1, 1, 4}},
  };
  // For ACGT against ACGGT either G can face the gap, and both paths score 4 * 5 - 16 = 4. Going
  // back from the end, T is reached at equal score from a pair or from a gap; the pair wins, which
  // moves the gap to the first G and gives AC-GT. The left stretch is walked from its start, so
  // the same preference puts the gap on the second G, as ACG-T.
  for (const Case& c : cases) {
    Traced t = trace(c.kind, c.a, c.b);
    EXPECT_EQ(t.top, c.top) << c.a << " / " << c.b << " kind " << c.kind;
    EXPECT_EQ(t.bottom, c.bottom) << c.a << " / " << c.b << " kind " << c.kind;
    EXPECT_EQ(t.codes, c.codes) << c.a << " / " << c.b << " kind " << c.kind;
  }
}

TEST_F(TracebackTest, LeftStretchStartsWithAPairAtTheAlignmentStart) {
  // Unconstrained, two leading gap columns would be best; the start is fixed
  // as a pair. Of the two paths scoring -9 the traceback takes, going from
  // the start towards the tuple, the pair reached from a pair.
  Traced t = trace(LEFT, "CCACGT", "ACGT");
  // Both tied paths pair C with A for -4, match three letters for 15 and pay -20 for two gap
  // columns, which makes -9. They differ in the second column: this one matches C with C there and
  // gaps afterwards, the other gaps at once. Without a first column the checks below would index
  // an empty vector, hence the assertion.
  ASSERT_FALSE(t.columns.empty());
  EXPECT_EQ(t.columns[0].type, COLUMN_PAIR);
  EXPECT_EQ(t.columns[0].pos1, 0);
  EXPECT_EQ(t.columns[0].pos2, 0);
  EXPECT_EQ(t.top, "CCACGT");
  EXPECT_EQ(t.bottom, "AC--GT");
  EXPECT_EQ(t.codes, (std::vector<int>{1, 2, 5, 3, 1, 1}));
}

// The letters around both stretches differ from the stretch itself, so reading outside it would
// show up in the lines. Reported positions index the whole arrays: 4 to 7 in the first and 2 to 6
// in the second.
TEST_F(TracebackTest, PositionsCountFromTheStretchStart) {
  std::vector<unsigned char> a = codes("TTTTACGTTT"), b = codes("GGACGGTGG");
  Traced t = trace_codes(MIDDLE, a.data(), b.data(), 4, 5, 4, 2);
  EXPECT_EQ(t.top, "AC-GT");
  EXPECT_EQ(t.bottom, "ACGGT");
  std::vector<int> pos1, pos2;
  for (const AlignmentColumn& c : t.columns) {
    pos1.push_back(c.pos1);
    pos2.push_back(c.pos2);
  }
  // The gap column carries the position of the next unused letter on its gapped side, so 6 appears
  // twice for the first sequence.
  EXPECT_EQ(pos1, (std::vector<int>{4, 5, 6, 6, 7}));
  EXPECT_EQ(pos2, (std::vector<int>{2, 3, 4, 5, 6}));
  t = trace_codes(LEFT, a.data(), b.data(), 4, 5, 4, 2);
  EXPECT_EQ(t.top, "ACG-T");
  EXPECT_EQ(t.columns.front().pos1, 4);
  EXPECT_EQ(t.columns.front().pos2, 2);
}

TEST_F(TracebackTest, SelfComparisonNeverPairsALetterWithItself) {
  std::vector<unsigned char> s = codes("ACACACACACAC");
  for (Kind kind : {MIDDLE, RIGHT}) {
    // Equal start positions in one array rule out the main diagonal, which would otherwise score
    // 40. A shift by one period of two letters leaves six matches and two gap runs of two: 30 - 20
    // - 20 = -10.
    Traced t = trace_codes(kind, s.data(), s.data(), 8, 8, 2, 2);
    int used1 = 0, used2 = 0;
    for (const AlignmentColumn& c : t.columns) {
      if (c.type == COLUMN_PAIR) {
        EXPECT_NE(c.pos1, c.pos2);
      }
      used1 += c.type != COLUMN_GAP2;
      used2 += c.type != COLUMN_GAP1;
    }
    EXPECT_EQ(used1, 8);
    EXPECT_EQ(used2, 8);
    // The repeat shifted by one period on either side: two gap runs.
    EXPECT_TRUE((t.top == "--ACACACAC" && t.bottom == "ACACACAC--") ||
                (t.top == "ACACACAC--" && t.bottom == "--ACACACAC"))
        << t.top << " / " << t.bottom;
  }
}

TEST_F(TracebackTest, BandKeepsTheDetourWithinTheMargin) {
  // P X Q R against P Q Y R: a three-diagonal detour needs delta >= 2.
  const std::string P = "GATTACAGCTTG", Q = "CAGTCCATGGAT", R = "TTAGCAGCGTAG";
  const std::string a = P + "AAA" + Q + R, b = P + Q + "CCC" + R;
  // The band reaches delta + 1 diagonals to either side, so 2 just admits the shift by three. The
  // detour scores 36 * 5 - 2 * 24 = 132.
  delta = 2;
  Traced wide = trace(MIDDLE, a, b);
  EXPECT_EQ(wide.top, P + "AAA" + Q + "---" + R);
  EXPECT_EQ(wide.bottom, P + "---" + Q + "CCC" + R);
  delta = 1;
  Traced narrow = trace(MIDDLE, a, b);
  EXPECT_NE(narrow.top, wide.top);
  // Only the absence of the detour is checked, because the path taken inside the narrower band
  // depends on the scores of the unrelated letters.
  EXPECT_EQ(narrow.top.find("AAA" + Q + "---"), std::string::npos);
}

// Independent check: the best banded score over every path, from a plain
// two-dimensional programme over prefix lengths.
struct Reference {
  const unsigned char *a, *b;
  // from1 and from2 are the index of the first letter when reading forward, and one past the last
  // letter when reading backward.
  int len1, len2, backward, from1, from2;
};

int64_t reference_score(const Reference& r, int border_band, int end_on_pair) {
  // Marks unreachable cells. It lies far below any real score, yet far enough from the int64 limit
  // that adding costs, or another NEG, cannot overflow at these lengths.
  const int64_t NEG = -(int64_t(1) << 40);
  // Diagonals are numbered k from 0 to D, growing along the longer sequence. The start cell has k
  // = c and the far corner k = c + nl - ns. With border_band there are c spare diagonals beyond
  // both; without it D is 2 * c, so the corner is inside only if the lengths differ by at most c.
  // For lengths 4 and 5 and delta 3, c is 4, the corner has k = 5, and D is 9 or 8.
  int c = delta + 1;
  int ns = r.len1 < r.len2 ? r.len1 : r.len2;
  int nl = r.len1 + r.len2 - ns;
  int D = border_band ? nl - ns + 2 * c : 2 * c;
  bool first_short = r.len1 < r.len2;
  auto in_band = [&](int i1, int i2) {
    int k = first_short ? c + i2 - i1 : c + i1 - i2;
    return k >= 0 && k <= D;
  };
  // Returns the address rather than the letter, so that the caller can tell the same position of
  // one array from an equal letter elsewhere. Prefix length 1 is s[from] going forward and s[from
  // - 1] going backward.
  auto letter = [&](const unsigned char* s, int from, int i) {
    return r.backward ? s + from - i : s + from + i - 1;
  };
  std::vector<std::vector<int64_t>> M(r.len1 + 1, std::vector<int64_t>(r.len2 + 1, NEG));
  auto I = M;
  // The start counts as a pair cell, so a first pair costs no gap and a first gap column pays the
  // opening.
  M[0][0] = 0;
  for (int i1 = 0; i1 <= r.len1; i1++)
    for (int i2 = 0; i2 <= r.len2; i2++) {
      if ((i1 == 0 && i2 == 0) || !in_band(i1, i2)) continue;
      if (i1 > 0 && i2 > 0) {
        const unsigned char *x = letter(r.a, r.from1, i1), *y = letter(r.b, r.from2, i2);
        int64_t s = x == y ? NEG : substitution_matrix[*x][*y];
        // The diagonal predecessor needs no band test of its own, since it has the same k as this
        // cell.
        M[i1][i2] = s + std::max(M[i1 - 1][i2 - 1], I[i1 - 1][i2 - 1]);
      }
      int64_t best = NEG;
      if (i1 > 0 && in_band(i1 - 1, i2))
        best = std::max({best, I[i1 - 1][i2] + Parameters.gap_extend,
                         M[i1 - 1][i2] + Parameters.gap_open});
      if (i2 > 0 && in_band(i1, i2 - 1))
        best = std::max({best, I[i1][i2 - 1] + Parameters.gap_extend,
                         M[i1][i2 - 1] + Parameters.gap_open});
      I[i1][i2] = best;
    }
  // For a left stretch the far corner is the start of the alignment, which has to be a pair, so a
  // better score ending in a gap is ignored.
  if (end_on_pair) return M[r.len1][r.len2];
  return std::max(M[r.len1][r.len2], I[r.len1][r.len2]);
}

// Score of the traced columns, taken in the direction of the programme; also
// checks that every gap run carries exactly one opening code, at its start.
int64_t path_score(const Traced& t, const unsigned char* a, const unsigned char* b,
                   bool backward) {
  // Works on a copy, so that reversing leaves the caller's columns in sequence order.
  std::vector<AlignmentColumn> cols = t.columns;
  if (backward) std::reverse(cols.begin(), cols.end());
  int64_t score = 0;
  bool in_gap = false;
  for (const AlignmentColumn& c : cols) {
    if (c.type == COLUMN_PAIR) {
      score += substitution_matrix[a[c.pos1]][b[c.pos2]];
      EXPECT_EQ(c.code, in_gap ? 2 : 1);
      in_gap = false;
      continue;
    }
    bool first = c.type == COLUMN_GAP1;
    EXPECT_EQ(c.code, in_gap ? (first ? 5 : 6) : (first ? 3 : 4));
    score += in_gap ? Parameters.gap_extend : Parameters.gap_open;
    in_gap = true;
  }
  return score;
}

TEST_F(TracebackTest, TracedPathsScoreTheBandedOptimum) {
  std::mt19937 random(7);
  const char* letters = "ACGT";
  for (int round = 0; round < 400; round++) {
    delta = 1 + round % 3;
    int len1 = random() % 12, len2 = random() % 12;
    Kind kind = static_cast<Kind>(round % 3);
    if (kind != MIDDLE) {
      // End stretches get at least one letter on each side; a left stretch could not begin with a
      // pair otherwise.
      len1 = 1 + random() % 10;
      // Keeps the length difference within delta + 1, or the far corner would fall outside the end
      // stretches' band. With delta 2 the draw is 0 to 6 and len2 runs from len1 - 3 to len1 + 3.
      // The cast comes before the subtraction because the generator's numbers are unsigned.
      len2 = std::max(1, len1 + static_cast<int>(random() % (2 * delta + 3)) - delta - 1);
    }
    std::string a, b;
    for (int n = 0; n < len1; n++) a.push_back(letters[random() % 4]);
    for (int n = 0; n < len2; n++) b.push_back(letters[random() % 4]);
    // Related sequences make gaps worth taking.
    if (round % 2 && len1 > 2 && len2 > 2) b.replace(0, 2, a.substr(0, 2));
    Traced t = trace(kind, a, b);
    int used1 = 0, used2 = 0;
    for (const AlignmentColumn& c : t.columns) {
      used1 += c.type != COLUMN_GAP2;
      used2 += c.type != COLUMN_GAP1;
    }
    // Every letter must be used exactly once per side; the scores of a path that drops letters
    // would not be comparable, so the test stops here.
    ASSERT_EQ(used1, len1) << a << " / " << b;
    ASSERT_EQ(used2, len2) << a << " / " << b;
    Reference ref{s1.data(), s2.data(), len1, len2, kind == LEFT, kind == LEFT ? len1 : 0,
                  kind == LEFT ? len2 : 0};
    EXPECT_EQ(path_score(t, s1.data(), s2.data(), kind == LEFT),
              reference_score(ref, kind == MIDDLE, kind == LEFT))
        << a << " / " << b << " kind " << kind << " delta " << delta;
    if (kind == LEFT) {
      EXPECT_EQ(t.columns.front().type, COLUMN_PAIR);
    }
  }
}

// Independent traceback over prefix lengths (i1, i2) with the same
// preferences: end on a pair, a pair from a pair, for a gap an opening before
// a continuation and the long segment (the first one on equal lengths)
// before the short one. Returns the letter lines and codes in sequence order.
Traced reference_trace(const Reference& r, int border_band, int end_on_pair) {
  const int64_t NEG = -(int64_t(1) << 40);
  int c = delta + 1;
  bool first_short = r.len1 < r.len2;
  int ns = first_short ? r.len1 : r.len2, nl = r.len1 + r.len2 - ns;
  int D = border_band ? nl - ns + 2 * c : 2 * c;
  // Also rejects negative prefix lengths, so the loops below can pass i1 - 1 and i2 - 1 to it
  // before using them as indices.
  auto in_band = [&](int i1, int i2) {
    int k = first_short ? c + i2 - i1 : c + i1 - i2;
    return i1 >= 0 && i2 >= 0 && k >= 0 && k <= D;
  };
  auto letter = [&](const unsigned char* s, int from, int i) {
    return r.backward ? s + from - i : s + from + i - 1;
  };
  auto pair = [&](int i1, int i2) -> int64_t {
    const unsigned char *x = letter(r.a, r.from1, i1), *y = letter(r.b, r.from2, i2);
    return x == y ? NEG : substitution_matrix[*x][*y];
  };
  std::vector<std::vector<int64_t>> M(r.len1 + 1, std::vector<int64_t>(r.len2 + 1, NEG));
  auto I = M;
  M[0][0] = 0;
  for (int i1 = 0; i1 <= r.len1; i1++)
    for (int i2 = 0; i2 <= r.len2; i2++) {
      if ((i1 == 0 && i2 == 0) || !in_band(i1, i2)) continue;
      if (i1 > 0 && i2 > 0)
        M[i1][i2] = pair(i1, i2) + std::max(M[i1 - 1][i2 - 1], I[i1 - 1][i2 - 1]);
      int64_t best = NEG;
      if (in_band(i1 - 1, i2))
        best = std::max({best, I[i1 - 1][i2] + Parameters.gap_extend,
                         M[i1 - 1][i2] + Parameters.gap_open});
      if (in_band(i1, i2 - 1))
        best = std::max({best, I[i1][i2 - 1] + Parameters.gap_extend,
                         M[i1][i2 - 1] + Parameters.gap_open});
      I[i1][i2] = best;
    }
  Traced t;
  // Appends a column in walking order; codes 4 and 6 leave the first sequence gapped, 3 and 5 the
  // second. The index on the gapped side may be 0, for which no letter exists, so it is not looked
  // up.
  auto put = [&](int code, int i1, int i2) {
    bool has1 = code != 4 && code != 6, has2 = code != 3 && code != 5;
    t.top.push_back(has1 ? Parameters.alphabet[*letter(r.a, r.from1, i1)] : '-');
    t.bottom.push_back(has2 ? Parameters.alphabet[*letter(r.b, r.from2, i2)] : '-');
    t.codes.push_back(code);
  };
  int i1 = r.len1, i2 = r.len2;
  // The >= settles a tie at the far corner in favour of the pair.
  bool in_m = end_on_pair || M[i1][i2] >= I[i1][i2];
  while (i1 >= 1 && i2 >= 1) {
    if (in_m) {
      int64_t s = pair(i1, i2);
      // The scores are integers, so a predecessor is found by exact equality. Testing the pair
      // cell first is what makes a pair win over a gap of equal score.
      if (M[i1][i2] == M[i1 - 1][i2 - 1] + s) {
        put(1, i1, i2);
      } else if (M[i1][i2] == I[i1 - 1][i2 - 1] + s) {
        put(2, i1, i2);
        in_m = false;
      } else {
        ADD_FAILURE() << "pair cell without a predecessor";
        return t;
      }
      i1--, i2--;
      continue;
    }
    // Long-segment neighbour first, openings before continuations.
    bool long_first = !first_short;
    bool found = false;
    // Candidates 0 to 3 are: open along the long sequence, open along the short one, continue
    // along the long, continue along the short. With lengths 4 and 5 the second is the long one,
    // so the codes are tried in the order 4, 3, 6, 5.
    for (int candidate = 0; candidate < 4 && !found; candidate++) {
      bool along_first = (candidate % 2 == 0) == long_first;
      bool opening = candidate < 2;
      int n1 = along_first ? i1 - 1 : i1, n2 = along_first ? i2 : i2 - 1;
      if (!in_band(n1, n2)) continue;
      int64_t before = opening ? M[n1][n2] + Parameters.gap_open
                               : I[n1][n2] + Parameters.gap_extend;
      if (before != I[i1][i2]) continue;
      put(along_first ? (opening ? 3 : 5) : (opening ? 4 : 6), i1, i2);
      i1 = n1, i2 = n2;
      // An opening was computed from a pair cell and a continuation from a gap cell, so the next
      // step has to look in the matching table.
      in_m = opening;
      found = true;
    }
    if (!found) {
      ADD_FAILURE() << "gap cell without a predecessor";
      return t;
    }
  }
  // Once one prefix is used up only gaps remain, so at most one of these loops runs. The column
  // next to the start of the programme is the opening, as in 3, 5, 5 for three letters.
  for (; i1 >= 1; i1--) put(i1 == 1 ? 3 : 5, i1, 0);
  for (; i2 >= 1; i2--) put(i2 == 1 ? 4 : 6, 0, i2);
  // The walk goes from the far corner to the start of the programme. For a backward reference that
  // already runs from the alignment start towards the tuple, so only the forward one is turned
  // round.
  if (!r.backward) {
    std::reverse(t.top.begin(), t.top.end());
    std::reverse(t.bottom.begin(), t.bottom.end());
    std::reverse(t.codes.begin(), t.codes.end());
  }
  return t;
}

TEST_F(TracebackTest, TiesFollowTheSameOrderAsAnIndependentTraceback) {
  // Few distinct letters and repeats make many equal-scoring paths.
  std::mt19937 random(23);
  const char* alphabets[] = {"AC", "AAC", "ACGT", "AG"};
  for (int round = 0; round < 600; round++) {
    delta = 1 + round % 3;
    Kind kind = static_cast<Kind>(round % 3);
    // The letters change every three rounds, so each kind meets every alphabet within twelve
    // rounds.
    const char* letters = alphabets[round / 3 % 4];
    int count = static_cast<int>(std::strlen(letters));
    int len1 = random() % 10, len2 = random() % 10;
    if (kind != MIDDLE) {
      len1 = 1 + random() % 9;
      len2 = std::max(1, len1 + static_cast<int>(random() % (2 * delta + 3)) - delta - 1);
    }
    std::string a, b;
    for (int n = 0; n < len1; n++) a.push_back(letters[random() % count]);
    for (int n = 0; n < len2; n++) b.push_back(letters[random() % count]);
    // Cheap gaps make runs of both kinds worth more than a mismatch.
    Parameters.gap_open = round % 4 == 1 ? -2 : -16;
    // An opening plus one continuation now costs 3, less than a transversion's 4 and the same as a
    // transition, so gaps also tie with mismatches.
    Parameters.gap_extend = round % 4 == 1 ? -1 : -4;
    Traced t = trace(kind, a, b);
    Reference ref{s1.data(), s2.data(), len1, len2, kind == LEFT, kind == LEFT ? len1 : 0,
                  kind == LEFT ? len2 : 0};
    Traced expected = reference_trace(ref, kind == MIDDLE, kind == LEFT);
    EXPECT_EQ(t.top, expected.top) << a << " / " << b << " kind " << kind << " delta " << delta;
    EXPECT_EQ(t.bottom, expected.bottom) << a << " / " << b << " kind " << kind;
    EXPECT_EQ(t.codes, expected.codes) << a << " / " << b << " kind " << kind;
    // One letter array on both sides: no letter may pair with itself, so
    // the paths leave the main diagonal in both directions.
    std::string record = a + b;
    std::vector<unsigned char> same = codes(record);
    int at = static_cast<int>(random() % 3);
    // Caps the length so that the second range, which starts at most two letters in, stays inside
    // the record. Short records can make it zero or negative, and the round then ends. The
    // explicit int is needed because the random operand is unsigned.
    int len = std::min<int>(static_cast<int>(record.size()) - 2 - at, 1 + random() % 8);
    if (len < 1) continue;
    // Mirrors what trace_codes passes on: a left stretch is given by its end positions, len and
    // len + at, the others by their starts, 0 and at.
    int from2 = kind == LEFT ? len + at : at, from1 = kind == LEFT ? len : 0;
    t = trace_codes(kind, same.data(), same.data(), len, len, 0, at);
    Reference self_ref{same.data(), same.data(), len, len, kind == LEFT, from1, from2};
    expected = reference_trace(self_ref, kind == MIDDLE, kind == LEFT);
    EXPECT_EQ(t.top, expected.top) << record << " self " << len << " at " << at << " kind " << kind;
    EXPECT_EQ(t.bottom, expected.bottom) << record << " self kind " << kind;
    EXPECT_EQ(t.codes, expected.codes) << record << " self kind " << kind;
  }
  traceback_fixture::default_scoring();
}

TEST_F(TracebackTest, TracedScoreMatchesTheSearchKernelWithoutPruning) {
  // With a floor far below every reachable score the kernel computes the same
  // banded lattice, so its corner score is the traced path's score.
  Feature feature{};
  // Work space for the kernel, owned by this test. The loop uses only EXPECT checks, which do not
  // return early, so the free at the end is reached.
  feature.buffer01 = static_cast<int*>(std::calloc(BUFFER01_SIZE + 1, sizeof(int)));
  std::mt19937 random(11);
  for (int round = 0; round < 200; round++) {
    delta = 1 + round % 4;
    std::string a, b;
    int len1 = random() % 15, len2 = random() % 15;
    for (int n = 0; n < len1; n++) a.push_back("ACGT"[random() % 4]);
    for (int n = 0; n < len2; n++) b.push_back("ACGT"[random() % 4]);
    Traced t = trace(MIDDLE, a, b);
    EXPECT_EQ(path_score(t, s1.data(), s2.data(), false),
              alignment_SG_score_Border(s1.data(), 0, len1, s2.data(), 0, len2, 1000000000,
                                        test_support::kernel_scoring(), feature.buffer01))
        << a << " / " << b << " delta " << delta;
  }
  std::free(feature.buffer01);
}

// A consumer that changes the gap costs under a running left end stretch,
// whose columns are emitted while it is traced back.
struct Saboteur {
  std::vector<AlignmentColumn> columns;
  int* cost;
  int value;
};

// The change takes effect after the first column is delivered. By then the cells are filled with
// the old cost, so the traceback compares them with sums that no longer fit.
void sabotage(void* state, const AlignmentColumn* column) {
  Saboteur* s = static_cast<Saboteur*>(state);
  s->columns.push_back(*column);
  *s->cost = s->value;
}

TEST_F(TracebackTest, InconsistentCellsWarnAndAbandonTheStretch) {
  struct Case {
    // Points into the global scoring. The addresses are taken once, before the loop calls
    // default_scoring() again, so that call has to refill the matrix in place.
    int* cost;
    int value;
    const char* a;
    const char* b;
    const char* warning;
  } cases[] = {
      // The pair after the first column no longer matches its equation.
      {&substitution_matrix[1][1], 9, "ACGT", "ACGT", "* Warning : \"test_stretch() 1\" \n"},
      // The gap run after the first pair no longer matches any candidate.
      {&Parameters.gap_open, -15, "ACGT", "ACGGT", "* Warning : \"test_stretch() 2\" \n"},
  };
  for (const Case& c : cases) {
    // Undoes the cost that the previous case's callback left behind.
    traceback_fixture::default_scoring();
    std::vector<unsigned char> a = codes(c.a), b = codes(c.b);
    int len1 = static_cast<int>(std::strlen(c.a)), len2 = static_cast<int>(std::strlen(c.b));
    Saboteur saboteur{{}, c.cost, c.value};
    testing::internal::CaptureStderr();
    EXPECT_EQ(traceback_left_stretch(a.data(), len1, len1, b.data(), len2, len2, &kTexts,
                                     sabotage, &saboteur),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    // A complete path needs at least one column per letter of the second sequence, so fewer than
    // len2 shows that the stretch was given up midway. Columns delivered before that stay with the
    // consumer.
    EXPECT_LT(saboteur.columns.size(), static_cast<size_t>(len2));
  }
  traceback_fixture::default_scoring();
}

struct WalkLog {
  std::string text;
};

// The four loggers append to one string, so a single comparison checks the order of the calls as
// well as their arguments.
void log_left(void* s, int f1, int l1, int f2, int l2) {
  static_cast<WalkLog*>(s)->text += "L" + std::to_string(f1) + "," + std::to_string(l1) +
                                    "," + std::to_string(f2) + "," + std::to_string(l2) + " ";
}
void log_ungapped(void* s, int f1, int f2, int size) {
  static_cast<WalkLog*>(s)->text +=
      "T" + std::to_string(f1) + "," + std::to_string(f2) + "," + std::to_string(size) + " ";
}
void log_middle(void* s, int f1, int l1, int f2, int l2) {
  static_cast<WalkLog*>(s)->text += "M" + std::to_string(f1) + "," + std::to_string(l1) +
                                    "," + std::to_string(f2) + "," + std::to_string(l2) + " ";
}
void log_right(void* s, int f1, int l1, int f2, int l2) {
  static_cast<WalkLog*>(s)->text += "R" + std::to_string(f1) + "," + std::to_string(l1) +
                                    "," + std::to_string(f2) + "," + std::to_string(l2) + " ";
}

TEST_F(TracebackTest, WalkVisitsStretchesInSequenceOrder) {
  const WalkSteps steps = {log_left, log_ungapped, log_middle, log_right};
  traceback_fixture::HandAlignment a;
  // Left stretch 2 x 3, tuples 5..9 / 6..10 and 10..14 / 11..15 (empty
  // stretch between them), then 16..19 / 20..23, right stretch 3 x 1.
  traceback_fixture::build(&a, 3, 3, 23, 25, {{5, 6, 5}, {10, 11, 5}, {16, 20, 4}});
  WalkLog log;
  walk_alignment(&a.ma, 0, 1, &steps, &log);
  // The left step gets the position after its stretch, ready for traceback_left_stretch: 5 and 6,
  // with lengths 5 - 3 = 2 and 6 - 3 = 3. Middle and right steps get start positions. The ends 23
  // and 25 are exclusive, which leaves 23 - 20 = 3 and 25 - 24 = 1 letters. The empty middle
  // stretch is still reported, with lengths 0.
  EXPECT_EQ(log.text, "L5,2,6,3 T5,6,5 M10,0,11,0 T10,11,5 M15,1,16,4 T16,20,4 R20,3,24,1 ");
  log.text.clear();
  // With the last flag at 0 only the tuples are reported, and the stretches between them are left
  // out too.
  walk_alignment(&a.ma, 0, 0, &steps, &log);
  EXPECT_EQ(log.text, "T5,6,5 T10,11,5 T16,20,4 ");
  // End stretches need letters on both sides (none on the left here, none
  // on the first sequence's right); the offset moves first tuple positions.
  traceback_fixture::build(&a, 105, 3, 109, 12, {{5, 6, 4}});
  // The offset 100 puts the tuple at 105 to 108 of the first sequence, so nothing is left before
  // it (left1 is 105) or after it (right1 is 109). The second sequence has 3 and 2 letters over,
  // but one empty side is enough to drop an end stretch. Its tuple position stays 6, without the
  // offset.
  log.text.clear();
  walk_alignment(&a.ma, 100, 1, &steps, &log);
  EXPECT_EQ(log.text, "T105,6,4 ");
}

}  // namespace
