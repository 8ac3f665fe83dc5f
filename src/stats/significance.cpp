// Score threshold, bit score and E-value over the search space m x n.
#include "stats/significance.h"

#include <climits>
#include <cmath>


int computeScoreThreshold(double K, double Lambda, int m, int n, double evalue) {
  double t = std::floor((std::log((static_cast<double>(m) * K) * n) - std::log(evalue)) *
                        (1.0 / Lambda));
  if (t >= static_cast<double>(INT_MAX)) return INT_MAX;  // no alignment can pass
  if (!(t > static_cast<double>(INT_MIN))) return INT_MIN;
  return static_cast<int>(t);
}

double bitScore(double K, double Lambda, int S) {
  return (Lambda * S - std::log(K)) / 0.6931471805599453;
}

double eValue(double K, double Lambda, int m, int n, int S) {
  double e = std::exp(-Lambda * S);
  // The search space first: applied one factor at a time, a subnormal
  // product would lose digits at each step.
  return e * ((K * static_cast<double>(m)) * static_cast<double>(n));
}

int firstSearchLength(const SequenceData& first, int selected_chunk, int chunk) {
  return selected_chunk != 0 ? first.chunksize[chunk] : first.size;
}
