// The distance model for long waits: the walk skips underflowed
// coefficients without changing a bit of its result, and a rho too large for
// the run ends it with an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "stats/distance_model.h"

namespace {

// The walk by squaring with every product summed over its whole degree
// range, in the same order: the reference the fast products must equal.
std::vector<double> full_sum_walk(double x, int a) {
  const int length = 2 * a + 1;
  std::vector<double> u(length < 3 ? 3 : length, 0.0), f(length, 0.0), t(length, 0.0);
  u[0] = x / 2;
  u[1] = 1 - x;
  u[2] = x / 2;
  f[0] = 1.0;
  int du = 2, df = 0;
  auto product = [&](const std::vector<double>& p, int dp, const std::vector<double>& q, int dq) {
    int dr = dp + dq < length - 1 ? dp + dq : length - 1;
    for (int k = 0; k < length; ++k) {
      double sum = 0.0;
      if (k <= dr)
        for (int j = (k - dp > 0 ? k - dp : 0); j <= (k < dq ? k : dq); ++j) sum += p[k - j] * q[j];
      t[k] = sum;
    }
    return dr;
  };
  for (int bits = a; bits > 0; bits >>= 1) {
    if (bits & 1) {
      df = product(f, df, u, du);
      std::swap(f, t);
    }
    if (bits >> 1 == 0) break;
    du = product(u, du, u, du);
    std::swap(u, t);
  }
  return f;
}

TEST(DistanceLimits, WalkEqualsFullSumsBitForBit) {
  struct Case {
    double x;
    int a;
  };
  // Long walks with a small step rate underflow far from the centre; a rate
  // of 1 leaves zeros between the values; a rate of 0 never moves.
  for (Case c : {Case{0.08, 135}, Case{0.08, 6000}, Case{0.01, 20000}, Case{1.0, 999},
                 Case{0.0, 300}, Case{0.5, 1}}) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " a " << c.a);
    std::vector<double> expected = full_sum_walk(c.x, c.a);
    double* walk = randomwalk_probability_of_pos3(c.x, c.a);
    int differing = 0;
    for (int i = 0; i <= 2 * c.a; ++i) differing += walk[i] != expected[i];
    EXPECT_EQ(differing, 0);
    std::free(walk);
  }
}

TEST(DistanceLimits, LongWaitsStillComputed) {
  // mutation 70 %, weight 9: a long but usable wait.
  int rho = waiting_time_distrib_2(0.30, 9, 0.05);
  EXPECT_EQ(rho, 217408);
  EXPECT_EQ(computeDelta(0.08, rho, 0.05), 258);
}

TEST(DistanceLimits, RhoJustBelowTheLimit) {
  // mutation 75 %, weight 9.
  EXPECT_EQ(waiting_time_distrib_2(0.25, 9, 0.05), 1047065);
}

TEST(DistanceLimits, RhoAboveTheLimitEndsTheRun) {
  // mutation 80 %, weight 9 (at 90 % the wait would not even fit a 32-bit count).
  EXPECT_EXIT(waiting_time_distrib_2(0.20, 9, 0.05), testing::ExitedWithCode(1),
              "^\\* Error : rho is larger than 1048576, please lower the mutation rate \\(-m\\) "
              "or the seed weight \\(-p\\)\n$");
}

}  // namespace
