// Rescaling of the ACGT scores to the base composition of the inputs.
#include "stats/adjust.h"

#include <climits>
#include <cmath>
#include <initializer_list>


namespace {

constexpr double FOUR_LN2 = 2.772588722239781;  // -ln(1/16)
constexpr int U_OFFSET = 7;                     // U (or u) within a case half

// Truncation toward zero, kept inside the int range; an infinite factor
// (pair probability 0.99) gives the most negative score.
int to_score(double value) {
  if (std::isnan(value) || value <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

int adjusted_score(int s, double p, bool match) {
  const double l = std::log(p + 0.01);
  if (match) {
    double factor = l / -FOUR_LN2;
    if (!(factor > 0.0)) factor = l / FOUR_LN2;
    return to_score(s * factor + 0.5);
  }
  double factor = -FOUR_LN2 / l;
  if (!(factor > 0.0)) factor = FOUR_LN2 / l;
  if (std::isinf(factor)) return INT_MIN;
  return to_score(s * factor - 0.5);
}

// One ACGT block at rows R.., columns C..; returns 1 when a score changed.
int adjust_block(int** m, PairProbabilities p, int R, int C) {
  int changed = 0;
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 4; ++c) {
      int old = m[R + k][C + c];
      int now = adjusted_score(old, p[k][c], k == c);
      m[R + k][C + c] = now;
      if (now != old) changed = 1;
      if (k == 3) m[R + U_OFFSET][C + c] = now;
    }
    m[R + k][C + U_OFFSET] = m[R + k][C + 3];
    if (k == 3) m[R + U_OFFSET][C + U_OFFSET] = m[R + 3][C + 3];
  }
  return changed;
}

}  // namespace

int adjustMatrixToComposition(int** matrix, PairProbabilities p) {
  int changed = 0;
  for (int R : {0, 16})
    for (int C : {0, 16}) changed |= adjust_block(matrix, p, R, C);
  return changed;
}
