// The vector sweeps of the gapped kernel (AVX2, and AVX-512 where the
// processor has it) against the plain one: over many random calls each must
// leave the same int32 cells in the four rows, the same result rows, the
// same give-up and the same best cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "align/kernel.h"
#include "align/kernel_sweep.h"

namespace {

constexpr int MINF = KERNEL_MINUS_INFINITY;

struct Outcome {
  std::vector<int> rows;
  long m_offset, i_offset;
  bool finished;
  int best, pos1, pos2;
};

// A random 32 x 32 matrix, not symmetric, so that reading a row where a
// column is meant shows.
std::vector<int> random_matrix(std::mt19937& rng, std::vector<int*>& rows) {
  std::vector<int> m(32 * 32);
  for (int& x : m) x = static_cast<int>(rng() % 19) - 10;
  for (int a = 0; a < 32; ++a) m[a * 32 + a] = 5 + static_cast<int>(rng() % 4);
  rows.resize(32);
  for (int a = 0; a < 32; ++a) rows[a] = m.data() + a * 32;
  return m;
}

class KernelPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kernel_avx2_available()) GTEST_SKIP() << "no AVX2 on this processor";
    matrix_values = random_matrix(rng, matrix);
    kernel_score_tables(matrix.data(), &scores);
    ASSERT_TRUE(scores.small);
    wide = scores;
    wide.small = false;  // the same scores read from the int tables
  }

  enum class Path { plain, avx2, avx512 };

  // Runs one path on a buffer holding `fill`, as a caller's earlier work.
  Outcome run(Path path, const KernelScores* vector_scores, const KernelSweep& w, bool track,
              int fill) {
    std::vector<int> buffer(4 * (w.D + 1) + (w.ns + w.nl) / 4 + 200, fill);
    Outcome o{};
    o.best = 0;
    o.pos1 = o.pos2 = -7;
    KernelBest bc{&o.best, &o.pos1, &o.pos2, 1000, 2000, 1};
    KernelBest* b = track ? &bc : nullptr;
    const KernelRows r =
        path == Path::avx2     ? kernel_sweep_avx2(w, *vector_scores, buffer.data(), b)
        : path == Path::avx512 ? kernel_sweep_avx512(w, *vector_scores, buffer.data(), b)
                               : kernel_sweep_plain(w, matrix.data(), buffer.data(), b);
    o.rows.assign(buffer.begin(), buffer.begin() + 4 * (w.D + 1));
    o.m_offset = r.M - buffer.data();
    o.i_offset = r.I - buffer.data();
    o.finished = r.finished;
    return o;
  }

  void check(const KernelSweep& w, bool track, const char* what) {
    ASSERT_TRUE(kernel_avx2_fits(w, 1L << 20)) << what;
    const Outcome a = run(Path::plain, nullptr, w, track, 12345);
    std::vector<Path> paths{Path::avx2};
    if (kernel_avx512_available() && kernel_avx512_fits(w, 1L << 20)) {
      paths.push_back(Path::avx512);
      ++wide_calls;
    }
    for (Path path : paths) {
      for (const KernelScores* sc : {&scores, &wide}) {
        const Outcome b = run(path, sc, w, track, MINF);
        const auto where = ::testing::Message()
                           << what << (path == Path::avx2 ? " AVX2" : " AVX-512") << " c " << w.c
                           << " D " << w.D << " ns " << w.ns << " nl " << w.nl << " floor "
                           << w.floor << " short_first " << w.short_first
                           << (sc->small ? " byte scores" : " int scores");
        ASSERT_EQ(a.finished, b.finished) << where;
        ASSERT_EQ(a.m_offset, b.m_offset) << where;
        ASSERT_EQ(a.i_offset, b.i_offset) << where;
        ASSERT_EQ(a.rows, b.rows) << where;
        ASSERT_EQ(a.best, b.best) << where;
        ASSERT_EQ(a.pos1, b.pos1) << where;
        ASSERT_EQ(a.pos2, b.pos2) << where;
      }
    }
    ++calls;
    gave_up += !a.finished;
  }

  // Letters over all 32 codes, or a mutated copy of `from` (substitutions
  // and short indels) so that the best paths leave the start diagonal.
  std::vector<unsigned char> letters(int n, const std::vector<unsigned char>* from = nullptr) {
    std::vector<unsigned char> s;
    if (from) {
      for (unsigned char x : *from) {
        const int r = static_cast<int>(rng() % 12);
        if (r == 0) continue;
        if (r == 1) s.push_back(static_cast<unsigned char>(rng() % 4));
        s.push_back(r == 2 ? static_cast<unsigned char>(rng() % 32) : x);
      }
    }
    while (static_cast<int>(s.size()) < n) s.push_back(static_cast<unsigned char>(rng() % 32));
    s.resize(n);
    return s;
  }

  int floor_value() {
    // Low floors give up early, high ones never prune.
    const int pick = static_cast<int>(rng() % 4);
    return pick == 0 ? -100000000 : -static_cast<int>(1 + rng() % (pick == 3 ? 80 : 12));
  }

  std::mt19937 rng{2026};
  std::vector<int> matrix_values;
  std::vector<int*> matrix;
  KernelScores scores, wide;
  int calls = 0, gave_up = 0, wide_calls = 0;  // wide: also on the AVX-512 path
};

// Border sweeps (fixed far corner, band |len1 - len2| + 2c) for every pair
// of margin and length difference whose arms fit in the registers, and
// extension sweeps (band 2c) in both reading directions.
TEST_F(KernelPaths, EveryBandWidthGivesTheSameCells) {
  for (int c = 1; c <= 15; ++c) {
    for (int diff = 0; c + diff <= 31; ++diff) {
      for (int round = 0; round < 3; ++round) {
        const int ns = static_cast<int>(rng() % 40);
        std::vector<unsigned char> a = letters(ns + 1);
        std::vector<unsigned char> b = letters(ns + diff + 1, round ? &a : nullptr);
        const int open = -static_cast<int>(1 + rng() % 20), ext = -static_cast<int>(1 + rng() % 6);
        const bool short_first = rng() % 2;
        KernelSweep w{{a.data(), -1, 1}, {b.data(), -1, 1}, ns, ns + diff, c, diff + 2 * c,
                      floor_value(), short_first, open, ext};
        check(w, false, "border");
        {
          const int nl = ns + static_cast<int>(rng() % 40);
          std::vector<unsigned char> x = letters(nl + 2), y = letters(nl + 2, &x);
          const int step = round % 2 ? -1 : 1;
          const long origin = step < 0 ? nl + 1 : -1;
          KernelSweep e{{x.data(), origin, step}, {y.data(), origin, step}, ns, nl, c, 2 * c,
                        floor_value(), short_first, open, ext};
          check(e, true, "extension");
        }
      }
    }
  }
  EXPECT_GT(gave_up, calls / 10);  // the floors made a fair share give up
  EXPECT_LT(gave_up, calls * 9 / 10);
  if (kernel_avx512_available()) {
    EXPECT_GT(wide_calls, calls / 3);
  }
}

// One letter array for both segments, with the cells that pair a letter
// with itself on every band index: they score minus infinity in both paths.
TEST_F(KernelPaths, SelfComparisonOnEveryBandIndex) {
  std::vector<unsigned char> text = letters(200);
  for (int c : {1, 4, 7, 12}) {
    for (int diff : {0, 3, 9}) {
      const int D = diff + 2 * c;
      for (int shift = -D - 1; shift <= D + 1; ++shift) {
        const int ns = 10 + static_cast<int>(rng() % 30);
        KernelSweep w{{text.data(), 60, 1}, {text.data(), 60 + shift, 1}, ns, ns + diff, c, D,
                      floor_value(), rng() % 2 == 0, -16, -4};
        check(w, false, "self border");
        KernelSweep e{{text.data(), 150, -1}, {text.data(), 150 + shift, -1}, ns, ns + diff, c,
                      2 * c, floor_value(), rng() % 2 == 0, -16, -4};
        check(e, true, "self extension");
      }
    }
  }
}

TEST_F(KernelPaths, WiderBandsStayOnThePlainPath) {
  const unsigned char x[1] = {0};
  KernelSweep w{{x, -1, 1}, {x, -1, 1}, 0, 23, 8, 23 + 16, -25, true, -16, -4};
  EXPECT_TRUE(kernel_avx2_fits(w, 1L << 20));  // the long-ahead arm takes 32 lanes
  w.nl = 24;
  w.D = 24 + 16;
  EXPECT_FALSE(kernel_avx2_fits(w, 1L << 20));
  w.c = 16;
  w.nl = 0;
  w.D = 32;
  EXPECT_FALSE(kernel_avx2_fits(w, 1L << 20));  // the short-ahead arm needs 17 lanes
  w.c = 8;
  w.nl = 23;
  w.D = 23 + 16;
  EXPECT_FALSE(kernel_avx2_fits(w, 4L * (w.D + 1)));  // no room for the letters
  // AVX-512: each arm in one register of 16 lanes.
  w.c = 15;
  w.nl = 0;
  w.D = 30;
  EXPECT_TRUE(kernel_avx512_fits(w, 1L << 20));
  w.D = 31;
  EXPECT_FALSE(kernel_avx512_fits(w, 1L << 20));
  EXPECT_TRUE(kernel_avx2_fits(w, 1L << 20));
  w.c = 1;
  w.D = 16;
  EXPECT_TRUE(kernel_avx512_fits(w, 1L << 20));
  w.D = 17;
  EXPECT_FALSE(kernel_avx512_fits(w, 1L << 20));
}

}  // namespace
