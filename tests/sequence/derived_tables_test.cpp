// Reverse complement, progress-dot shares and entropy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/config.h"
#include "sequence/entropy.h"
#include "sequence/sequence_data.h"

namespace {

std::vector<unsigned char> encode(const std::string& letters) {
  std::vector<unsigned char> out;
  for (char c : letters) out.push_back(static_cast<unsigned char>(std::string(Parameters.alphabet).find(c)));
  return out;
}

TEST(CreateDataReverseComplement, RecordsAtTheirOwnOffsetsCaseKept) {
  std::vector<unsigned char> data = encode("ACGTNaaCCuKv");
  data.push_back(0);
  const int size = 12, nbchunks = 4;
  const int chunksize[nbchunks] = {5, 5, 1, 1};
  const int chunkstart[nbchunks] = {0, 5, 10, 11};
  unsigned char* reverse = nullptr;
  CreateDataReverseComplement(data.data(), size, nbchunks, chunksize, chunkstart, &reverse);
  std::vector<int> got(reverse, reverse + size + 1);
  // N A C G T / a G G t t / M / b, then the trailing 0
  EXPECT_EQ(got, (std::vector<int>{6, 0, 1, 2, 3, 16, 2, 2, 19, 19, 11, 31, 0}));
  std::free(reverse);
}

TEST(ComputeDotsTable, SharesAddUpToTheBar) {
  struct Case {
    int strand_mode;
    std::vector<int> lengths;
    std::vector<int> dots;
  };
  const std::vector<Case> cases = {
      {2, {10, 10, 20}, {10, 10, 20}},
      {0, {10, 10, 20}, {20, 20, 40}},
      {1, {1, 999}, {1, 79}},
      {1, {5, 2000000000, 100000000}, {1, 76, 3}},  // products beyond 32 bits
      {2, {0, 7}, {0, 40}},
  };
  const int saved = Parameters.strand_mode;
  for (const Case& c : cases) {
    Parameters.strand_mode = c.strand_mode;
    int* table = ComputeDotsTable(static_cast<int>(c.lengths.size()), c.lengths.data());
    EXPECT_EQ(std::vector<int>(table, table + c.lengths.size()), c.dots);
    std::free(table);
  }
  Parameters.strand_mode = saved;
}

double entropy_of(const std::string& letters, int start = 0, int length = -1) {
  std::vector<unsigned char> s = encode(letters);
  if (length < 0) length = static_cast<int>(s.size()) - start;
  return Entropy(s.data(), start, length, 3);
}

// Every one of the 64 trinucleotides once (a de Bruijn sequence of order 3).
std::string all_trinucleotides() {
  std::string out;
  std::vector<bool> seen(64, false);
  int word = 0;
  out = "AAA";
  seen[0] = true;
  for (int step = 1; step < 64; ++step) {
    for (int v = 3; v >= 0; --v) {
      int next = ((word << 2) | v) & 63;
      if (!seen[next]) {
        seen[next] = true;
        word = next;
        out += "ACGT"[v];
        break;
      }
    }
  }
  return out;
}

TEST(Entropy, KnownStretches) {
  EXPECT_EQ(entropy_of(std::string(20, 'A')), 0.0);
  EXPECT_NEAR(entropy_of("ACGTACGTACGT"), -(0.6 * std::log2(0.3) + 0.4 * std::log2(0.2)), 1e-12);
  EXPECT_NEAR(entropy_of("ACGTACGTACGT"), 1.971, 5e-4);
  std::string all = all_trinucleotides();
  ASSERT_EQ(all.size(), 66u);
  EXPECT_NEAR(entropy_of(all), 6.0, 1e-12);
  EXPECT_EQ(entropy_of("ACG"), 0.0);
  EXPECT_EQ(entropy_of("AC"), 0.0);
  // N reads as A: words ACA and CAG, lower case as upper case.
  EXPECT_NEAR(entropy_of("ACNG"), 1.0, 1e-12);
  EXPECT_NEAR(entropy_of("acnG"), 1.0, 1e-12);
  // A stretch inside a longer sequence: only its own letters count.
  EXPECT_EQ(entropy_of("ACGTTTTTT", 3, 6), 0.0);
}

}  // namespace
