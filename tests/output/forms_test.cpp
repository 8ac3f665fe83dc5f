/*
 * Checks the single-entry printers for the BLAST and BED forms and the numeric helpers behind
 * them: identity, alignment length, triplet probability and letter counts. A record goes through
 * computeEntryValues, and the resulting values go to the printer together with the record; the
 * text then comes back from the fixture's stream. The helper tests need no fixture and pass their
 * arguments directly.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "output/forms.h"
#include "output_fixture.h"

namespace {

using EntryForms = OutputTest;

// Returns everything captured so far, not just this line, so a test that wants a single line calls
// it once.
std::string blastLine(OutputTest& t, const MA& ma) {
  printEntryBlast(&ma, computeEntryValues(&ma));
  return t.output();
}

// On the reverse strand the query becomes 1000 - 150 + 1 = 851 to 1000 - 99 = 901, still
// ascending, and the subject ends are swapped to show the direction. E is 1500 * 200 / 1000 = 300.
TEST_F(EntryForms, BlastCoordinatesOnBothStrands) {
  MA forward = record(99, 150, 9, 60, 3, 0);
  MA reverse = record(99, 150, 9, 60, 3, 1);
  printEntryBlast(&forward, computeEntryValues(&forward));
  printEntryBlast(&reverse, computeEntryValues(&reverse));
  EXPECT_EQ(output(),
            "q1\ts1\t100.00\t51\t0\t0\t100\t150\t10\t60\t3e+02\t9.97\n"
            "q1\ts1\t100.00\t51\t0\t0\t851\t901\t60\t10\t3e+02\t9.97\n");
}

// BED starts are zero-based and ends exclusive, so the reverse range is 1000 - 150 = 850 to 901.
// The strand column carries the direction and the second range is not swapped.
TEST_F(EntryForms, BedCoordinatesOnBothStrands) {
  MA forward = record(99, 150, 9, 60, 3, 0);
  MA reverse = record(99, 150, 9, 60, 3, 1);
  printEntryBed(&forward, computeEntryValues(&forward));
  printEntryBed(&reverse, computeEntryValues(&reverse));
  EXPECT_EQ(output(),
            "q1\t99\t150\t+\t9\t60\t9.97\t3e+02\t100.00\n"
            "q1\t850\t901\t-\t9\t60\t9.97\t3e+02\t100.00\n");
}

// 100 columns, 4 mismatches and one gap of 2 columns.
TEST_F(EntryForms, IdentityLengthAndMismatchesOfAGappedAlignment) {
  MA ma = record(0, 100, 0, 98, 3, 0);
  ma.transitions = 3;
  ma.transversions = 1;
  ma.gap_columns = 2;
  ma.gap_bases1 = 2;
  ma.gap_opens1 = 1;
  // Gap columns count against identity like mismatches: 100 - 4 - 2 = 94 of 100. The two-column
  // gap is still one gap opening in the line below.
  EXPECT_DOUBLE_EQ(alignmentIdentity(&ma, 100, 98), 94.0);
  EXPECT_EQ(alignmentLength(&ma, 100, 98), 100);
  EXPECT_EQ(blastLine(*this, ma), "q1\ts1\t94.00\t100\t4\t1\t1\t100\t1\t98\t3e+02\t9.97\n");
}

TEST_F(EntryForms, IdentityKeepsTwoDecimals) {
  MA ma = record(0, 3, 0, 3, 3, 0);
  ma.transversions = 1;  // 100 - 200/6
  EXPECT_EQ(blastLine(*this, ma), "q1\ts1\t66.67\t3\t1\t0\t1\t3\t1\t3\t3e+02\t9.97\n");
}

// The value is (a + b + c)! / (a! b! c! 3^(a + b + c)), so the order of the counts has no
// influence.
TEST(TripletMutationProbability, SmallCounts) {
  EXPECT_EQ(tripletMutationProbability(0, 0, 0), 1.0);
  EXPECT_DOUBLE_EQ(tripletMutationProbability(1, 0, 0), 1.0 / 3);
  EXPECT_DOUBLE_EQ(tripletMutationProbability(1, 1, 1), 6.0 / 27);
  EXPECT_DOUBLE_EQ(tripletMutationProbability(2, 0, 1), 3.0 / 27);
  EXPECT_DOUBLE_EQ(tripletMutationProbability(0, 2, 1), tripletMutationProbability(1, 0, 2));
}

// P(a + 1, b, c) / P(a, b, c) = (g + 1) / (3 (a + 1)) holds on both sides of
// the count where the plain product of k/3 would leave the double range.
TEST(TripletMutationProbability, CountsInTheHundredsStayFinite) {
  for (int a = 60; a <= 400; a += 17) {
    int b = a + 3, c = a / 2;
    double p = tripletMutationProbability(a, b, c);
    double next = tripletMutationProbability(a + 1, b, c);
    // An assertion, so that the ratio below is never formed from a zero or infinite value.
    ASSERT_TRUE(std::isfinite(p) && p > 0 && p <= 1) << a;
    double g = a + b + c;
    EXPECT_NEAR(next / p, (g + 1) / (3.0 * (a + 1)), 1e-9) << a;
  }
  // Exact values from rational arithmetic.
  const struct {
    int a, b, c;
    double p;
  } exact[] = {{100, 100, 100, 0.0027505254246210772},
               {90, 80, 60, 0.00016034510414006086},
               {150, 150, 150, 0.0018350423931389832},
               {300, 50, 7, 8.5379212180144099e-96}};
  // Comparing the quotient with 1 makes the tolerance relative; an absolute 1e-9 would accept zero
  // for the value near 1e-95.
  for (const auto& e : exact)
    EXPECT_NEAR(tripletMutationProbability(e.a, e.b, e.c) / e.p, 1.0, 1e-9) << e.a;
  char text[32];
  // 3^-4000 is about 1e-1908, far below the smallest double, so the result prints as zero.
  snprintf(text, sizeof text, "%.2e", static_cast<float>(tripletMutationProbability(4000, 0, 0)));
  EXPECT_STREQ(text, "0.00e+00");
}

TEST(LetterCounts, LowercaseAndN) {
  // A c N n t g N a: codes 0, 17, 6, 22, 19, 18, 6, 16
  const unsigned char letters[] = {0, 17, 6, 22, 19, 18, 6, 16};
  // Lower-case codes are the upper-case ones plus 16, and n (22) counts in both totals.
  EXPECT_EQ(countLowercase(letters, 8), 5);
  EXPECT_EQ(countN(letters, 8), 3);
  EXPECT_EQ(countLowercase(letters, 1), 0);
  EXPECT_EQ(countN(letters, 0), 0);
}

}  // namespace
