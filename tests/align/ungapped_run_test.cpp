// The vector diagonal run of the ungapped extension against the plain one.
#include "align/ungapped_run.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Random runs in both directions, with floors that stop them anywhere in a
// block of eight pairs or never, and best totals met more than once.
TEST(UngappedRun, VectorRunMatchesThePlainOne) {
  if (!ungapped_avx2_available()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(77);
  std::vector<int> flat(32 * 32);
  for (int& x : flat) x = static_cast<int>(rng() % 9) - 5;
  std::vector<unsigned char> a(300), b(300);
  for (auto& x : a) x = static_cast<unsigned char>(rng() % 32);
  int stopped_inside = 0;
  for (int round = 0; round < 20000; ++round) {
    for (size_t i = 0; i < b.size(); ++i)
      b[i] = rng() % 3 ? a[i] : static_cast<unsigned char>(rng() % 32);
    const int step = round % 2 ? -1 : 1;
    const int Lmax = static_cast<int>(rng() % 70);
    const int k = static_cast<int>(rng() % 10);
    const unsigned char* pa = a.data() + (step > 0 ? 20 : 280);
    const unsigned char* pb = b.data() + (step > 0 ? 20 : 280);
    const UngappedRun run{pa, pb, step, Lmax, -static_cast<int>(rng() % 30), flat.data()};
    const int s0 = static_cast<int>(rng() % 20) - 10, best0 = static_cast<int>(rng() % 10);
    int s1 = s0, best1 = best0, k1 = -1, s2 = s0, best2 = best0, k2 = -1;
    const int end1 = ungapped_run_plain(run, k, &s1, &best1, &k1);
    const int end2 = ungapped_run_avx2(run, k, &s2, &best2, &k2);
    ASSERT_EQ(end1, end2) << "round " << round;
    ASSERT_EQ(s1, s2) << "round " << round;
    ASSERT_EQ(best1, best2) << "round " << round;
    ASSERT_EQ(k1, k2) << "round " << round;
    stopped_inside += end1 < Lmax && end1 >= k + 8;
  }
  EXPECT_GT(stopped_inside, 1000);
}

}  // namespace
