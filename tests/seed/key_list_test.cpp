#include "seed/key_list.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/feature.h"
#include "seed/seed_key.h"
#include "seed_fixture.h"

using namespace seedtest;

namespace {

struct KeyListTest : ::testing::Test {
  Feature feature{};
  double saved_trim = Parameters.trim;
  void TearDown() override { Parameters.trim = saved_trim; }

  KeyList Build(const std::string& text, int seed = 0) {
    codes = Encode(text);
    return CreateKeyList(codes.data(), (int)text.size(), RunSeedTable(), seed, Parameters.trim, &feature);
  }
  // Window ends of key k, as the index lists them.
  static std::vector<int> Run(const KeyList& index, int64_t k) {
    return std::vector<int>(index.listcompress + index.first[k], index.listcompress + index.first[k + 1]);
  }
  std::vector<unsigned char> codes;
};

TEST_F(KeyListTest, RunsHoldEveryWindowEndAscending) {
  SetSeeds({"#@-##"});
  Parameters.trim = 0;
  const std::string text = RandomText(5000, 3, "ACGTACGTN");
  KeyList index = Build(text);
  std::map<int64_t, std::vector<int>> expected;
  int n = 0;
  for (int s = 0; s + 5 <= (int)text.size(); s++) {
    int64_t key = ComputeSeedKey(RunSeedTable(), 0, codes.data(), s);
    if (key >= 0) expected[key].push_back(s + 5), n++;
  }
  for (int64_t k = 0; k < 128; k++) EXPECT_EQ(Run(index, k), expected[k]) << "key " << k;
  EXPECT_EQ(index.first[128], n);
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);
  FreeKeyList(&index);
}

// Under "##" (16 keys) with t = 0.3, fewer than c * sqrt(N) = 1.2 keys may lie
// above the cut class: GT alone (count 4) is above class 1, so counts up to
// 2^2 - 1 = 3 stay and 4 is trimmed.
TEST_F(KeyListTest, TrimKeepsTheClassBoundaryAndRemovesOneMore) {
  SetSeeds({"##"});
  Parameters.trim = 0.3;
  KeyList index = Build("ACNACNACNGTNGTNGTNGTN");  // AC three times, GT four times
  EXPECT_EQ(Run(index, 1), (std::vector<int>{2, 5, 8}));
  EXPECT_TRUE(Run(index, 11).empty());
  EXPECT_EQ(feature.counters.nb_keys_removed, 1);
  EXPECT_EQ(index.first[16], 3);
  FreeKeyList(&index);
}

TEST_F(KeyListTest, TrimCoefficientExtremes) {
  SetSeeds({"##"});
  const std::string text = "AAAAAAAAAACGTTTCN";  // AA nine times, TT twice, AC, CG, GT, TC once
  Parameters.trim = 0;
  KeyList all = Build(text);
  EXPECT_EQ(all.first[16], 15);
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);
  FreeKeyList(&all);
  Parameters.trim = 1e9;  // every key seen more than once goes
  KeyList few = Build(text);
  EXPECT_EQ(feature.counters.nb_keys_removed, 2);
  EXPECT_TRUE(Run(few, 0).empty());
  EXPECT_TRUE(Run(few, 15).empty());
  EXPECT_EQ(Run(few, 1), (std::vector<int>{11}));
  EXPECT_EQ(few.first[16], 4);
  FreeKeyList(&few);
}

TEST_F(KeyListTest, DefaultTrimRemovesNothingAtWeight18) {
  CreateDefaultSeeds();
  std::string text = RandomText(20000, 11);
  text += std::string(300, 'C') + "GAGAGAGA";
  KeyList index = Build(text);
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);
  FreeKeyList(&index);
}

TEST_F(KeyListTest, ShorterThanSpanGivesEmptyRuns) {
  SetSeeds({"#@#@#"});
  KeyList index = Build("ACGT");
  for (int k = 0; k <= 256; k++) ASSERT_EQ(index.first[k], 0);
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);
  FreeKeyList(&index);
}

TEST_F(KeyListTest, LowComplexityKeysExcludedAboveWeights11And15) {
  SetSeeds({"#####"});  // weight 10: poly-A indexed like any word
  KeyList light = Build("AAAAAAA");
  EXPECT_EQ(Run(light, 0), (std::vector<int>{5, 6, 7}));
  FreeKeyList(&light);

  SetSeeds({"######"});  // weight 12: single-base words excluded, two-base kept
  Parameters.trim = 0;
  KeyList mid = Build("AAAAAAANACACACNGGGGGG");
  EXPECT_TRUE(Run(mid, 0).empty());
  EXPECT_TRUE(Run(mid, 0xAAA).empty());
  EXPECT_EQ(Run(mid, 0x111), (std::vector<int>{14}));  // ACACAC
  EXPECT_EQ(mid.first[4096], 1);  // excluded windows are not indexed
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);  // nor counted as removed
  FreeKeyList(&mid);

  SetSeeds({"########"});  // weight 16: two-base words excluded too
  KeyList heavy = Build("ACACACACNGTGGTTGTNACGTACGT");
  EXPECT_EQ(heavy.first[65536], 1);
  EXPECT_EQ(Run(heavy, ComputeSeedKey(RunSeedTable(), 0, codes.data(), 18)), (std::vector<int>{26}));
  FreeKeyList(&heavy);
}

}  // namespace
