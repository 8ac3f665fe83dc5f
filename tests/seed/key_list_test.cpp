#include "seed/key_list.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "core/feature.h"
#include "seed/key_table.h"
#include "seed/seed_key.h"
#include "seed_fixture.h"

using namespace seedtest;

namespace {

// Every case runs on both table forms: they must list the same runs.
struct KeyListTest : ::testing::TestWithParam<KeyTableForm> {
  Feature feature{};
  KeyTableSpace space{};
  double saved_trim = Parameters.trim;
  int saved_max_occ = Parameters.max_occ;
  void TearDown() override {
    Parameters.trim = saved_trim;
    Parameters.max_occ = saved_max_occ;
  }

  KeyList Build(const std::string& text, int seed = 0) {
    codes = Encode(text);
    return BuildKeyTable(codes.data(), (int)text.size(), RunSeedTable(), seed,
                         KeyTableLimits{Parameters.trim, Parameters.max_occ}, GetParam(), &space,
                         &feature.counters.nb_keys_removed);
  }
  // Window ends of key k, as the index lists them.
  static std::vector<int> Run(const KeyList& index, int64_t k) {
    const int64_t slot = KeySlot(index, k);
    if (slot < 0) return {};
    return std::vector<int>(index.listcompress + index.first[slot],
                            index.listcompress + index.first[slot + 1]);
  }
  static int Entries(const KeyList& index) { return index.first[index.slots]; }
  // Every key's run against the windows ComputeSeedKey gives.
  void ExpectRunsOf(const KeyList& index, const std::string& text, int seed = 0) {
    std::map<int64_t, std::vector<int>> expected;
    int n = 0;
    for (int s = 0; s + span[seed] <= (int)text.size(); s++) {
      int64_t key = ComputeSeedKey(RunSeedTable(), seed, codes.data(), s);
      if (key >= 0) expected[key].push_back(s + span[seed]), n++;
    }
    for (const auto& [key, ends] : expected) EXPECT_EQ(Run(index, key), ends) << "key " << key;
    for (int64_t k = 0; k < (int64_t{1} << bitweight[seed]); k++)  // keys the text lacks
      if (!expected.count(k)) {
        EXPECT_TRUE(Run(index, k).empty()) << "key " << k;
      }
    EXPECT_EQ(Entries(index), n);
  }
  std::vector<unsigned char> codes;
};

TEST_P(KeyListTest, RunsHoldEveryWindowEndAscending) {
  SetSeeds({"#@-##"});
  Parameters.trim = 0;
  const std::string text = RandomText(5000, 3, "ACGTACGTN");
  KeyList index = Build(text);
  ExpectRunsOf(index, text);
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);
  FreeKeyList(&index);
}

// A record indexed in the space of a longer one: no count, key or run of the
// earlier record may show through.
TEST_P(KeyListTest, ReusedSpaceHoldsOnlyTheNewRecord) {
  SetSeeds({"##-#@"});
  Parameters.trim = 0;
  const std::vector<std::string> records = {RandomText(3000, 5), "ACGTTGACGTTG", "ACGNT", "",
                                            RandomText(40, 6), RandomText(900, 7)};
  for (const std::string& text : records) {
    KeyList index = Build(text);
    ExpectRunsOf(index, text);
    FreeKeyList(&index);
  }
}

// Under "##" (16 keys) with t = 0.3, fewer than c * sqrt(N) = 1.2 keys may lie
// above the cut class: GT alone (count 4) is above class 1, so counts up to
// 2^2 - 1 = 3 stay and 4 is trimmed.
TEST_P(KeyListTest, TrimKeepsTheClassBoundaryAndRemovesOneMore) {
  SetSeeds({"##"});
  Parameters.trim = 0.3;
  KeyList index = Build("ACNACNACNGTNGTNGTNGTN");  // AC three times, GT four times
  EXPECT_EQ(Run(index, 1), (std::vector<int>{2, 5, 8}));
  EXPECT_TRUE(Run(index, 11).empty());
  EXPECT_EQ(feature.counters.nb_keys_removed, 1);
  EXPECT_EQ(Entries(index), 3);
  FreeKeyList(&index);
}

TEST_P(KeyListTest, TrimCoefficientExtremes) {
  SetSeeds({"##"});
  const std::string text = "AAAAAAAAAACGTTTCN";  // AA nine times, TT twice, AC, CG, GT, TC once
  Parameters.trim = 0;
  KeyList all = Build(text);
  EXPECT_EQ(Entries(all), 15);
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);
  FreeKeyList(&all);
  Parameters.trim = 1e9;  // every key seen more than once goes
  KeyList few = Build(text);
  EXPECT_EQ(feature.counters.nb_keys_removed, 2);
  EXPECT_TRUE(Run(few, 0).empty());
  EXPECT_TRUE(Run(few, 15).empty());
  EXPECT_EQ(Run(few, 1), (std::vector<int>{11}));
  EXPECT_EQ(Entries(few), 4);
  FreeKeyList(&few);
}

// --max-occ N keeps a key seen N times and removes one seen N + 1 times; a key
// both trimmed and over the cap counts once.
TEST_P(KeyListTest, OccurrenceCapAtItsBoundary) {
  SetSeeds({"##"});
  const std::string text = "AAAAAAAAAACGTTTCN";  // AA 9, TT 2, AC, CG, GT, TC 1
  struct Case {
    double trim;
    int cap;
    int removed;
    int entries;
  } cases[] = {{0, 9, 0, 15}, {0, 8, 1, 6}, {0, 2, 1, 6}, {0, 1, 2, 4}, {1e9, 1, 2, 4},
               {1e9, 5, 2, 4}};
  for (const Case& c : cases) {
    Parameters.trim = c.trim;
    Parameters.max_occ = c.cap;
    feature.counters.nb_keys_removed = 0;
    KeyList index = Build(text);
    EXPECT_EQ(feature.counters.nb_keys_removed, c.removed) << "cap " << c.cap << " trim " << c.trim;
    EXPECT_EQ(Entries(index), c.entries) << "cap " << c.cap << " trim " << c.trim;
    EXPECT_EQ(Run(index, 0).empty(), c.cap < 9) << "cap " << c.cap;
    EXPECT_EQ(Run(index, 15).size(), c.cap >= 2 && c.trim == 0 ? 2u : 0u) << "cap " << c.cap;
    EXPECT_EQ(Run(index, 1), (std::vector<int>{11}));
    FreeKeyList(&index);
  }
}

// A tandem repeat whose few keys are all equally frequent: the trim keeps
// them, the cap takes them all.
TEST_P(KeyListTest, OccurrenceCapEmptiesATandemRepeat) {
  SetSeeds({"###-#@-##@##"});
  std::string text;
  for (int i = 0; i < 1000; i++) text += "ACGTTG";
  KeyList kept = Build(text);
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);
  EXPECT_EQ(Entries(kept), 6000 - 12 + 1);
  FreeKeyList(&kept);
  Parameters.max_occ = 100;
  KeyList capped = Build(text);
  EXPECT_EQ(feature.counters.nb_keys_removed, 6);
  EXPECT_EQ(Entries(capped), 0);
  FreeKeyList(&capped);
}

TEST_P(KeyListTest, DefaultTrimRemovesNothingAtWeight18) {
  CreateDefaultSeeds();
  std::string text = RandomText(20000, 11);
  text += std::string(300, 'C') + "GAGAGAGA";
  KeyList index = Build(text);
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);
  FreeKeyList(&index);
}

TEST_P(KeyListTest, ShorterThanSpanGivesEmptyRuns) {
  SetSeeds({"#@#@#"});
  KeyList index = Build("ACGT");
  for (uint64_t i = 0; i <= index.slots; i++) ASSERT_EQ(index.first[i], 0);
  for (int k = 0; k < 256; k++) ASSERT_TRUE(Run(index, k).empty());
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);
  FreeKeyList(&index);
}

TEST_P(KeyListTest, LowComplexityKeysExcludedAboveWeights11And15) {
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
  EXPECT_EQ(Entries(mid), 1);  // excluded windows are not indexed
  EXPECT_EQ(feature.counters.nb_keys_removed, 0);  // nor counted as removed
  FreeKeyList(&mid);

  SetSeeds({"########"});  // weight 16: two-base words excluded too
  KeyList heavy = Build("ACACACACNGTGGTTGTNACGTACGT");
  EXPECT_EQ(Entries(heavy), 1);
  EXPECT_EQ(Run(heavy, ComputeSeedKey(RunSeedTable(), 0, codes.data(), 18)), (std::vector<int>{26}));
  FreeKeyList(&heavy);
}

INSTANTIATE_TEST_SUITE_P(Forms, KeyListTest,
                         ::testing::Values(KeyTableForm::Direct, KeyTableForm::Hashed),
                         [](const auto& info) {
                           return info.param == KeyTableForm::Direct ? "Direct" : "Hashed";
                         });

// The low-complexity test of one key against the words themselves: every word
// of one base (weight above 11) or of two bases (weight above 15).
TEST(LowComplexityKey, MatchesTheOneAndTwoBaseWords) {
  const std::vector<std::string> patterns = {"#####@",     "######",        "@@@@@@@@@@@@",
                                             "##@#-@##@#", "#@#@#@#@-#@#@", "@@@@@@@@@@@@@@@@",
                                             "########",   "###-#@-##@##",  "#@@-#-#@@#@#@"};
  for (const std::string& p : patterns) {
    int q = 0, w = 0;
    for (char c : p) q += c == '#' || c == '@', w += c == '#' ? 2 : c == '@' ? 1 : 0;
    std::set<uint64_t> words;
    for (int a = 0; a < 4; a++)
      for (int b = a; b < 4; b++) {
        if (a != b && w <= 15) continue;
        for (uint64_t pick = 0; pick < (uint64_t{1} << q); pick++) {
          uint64_t key = 0;
          for (int i = 0, j = 0; i < (int)p.size(); i++) {
            if (p[i] != '#' && p[i] != '@') continue;
            const int base = pick >> j++ & 1 ? b : a;
            key = p[i] == '#' ? key * 4 + base : key * 2 + (base & 1);
          }
          words.insert(key);
        }
      }
    for (uint64_t key = 0; key < (uint64_t{1} << w); key++)
      ASSERT_EQ(IsLowComplexityKey(key, p.c_str(), (int)p.size(), w), w > 11 && words.count(key))
          << p << " key " << key;
  }
}

// A heavy seed on a short record: the hashed form holds a few entries per
// window where the direct one would need 2^40.
TEST(KeyTableFit, HeavySeedOnAShortRecordIsHashed) {
  SetSeeds({"####################"});
  const std::string text = RandomText(3000, 9);
  std::vector<unsigned char> codes = Encode(text);
  Feature feature{};
  KeyList index = CreateKeyList(codes.data(), (int)text.size(), RunSeedTable(), 0, 0.001, 0, &feature);
  ASSERT_NE(index.slot_key, nullptr);
  EXPECT_LE(index.slots, 8192u);
  EXPECT_EQ(index.first[index.slots], 3000 - 20 + 1);
  const int64_t key = ComputeSeedKey(RunSeedTable(), 0, codes.data(), 100);
  const int64_t slot = KeySlot(index, key);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(index.listcompress[index.first[slot]], 120);
  FreeKeyList(&index);
}

// The direct table stays while it is small next to the record or to the
// scan that looks it up (a short record against a genome), so that each
// look-up stays one read.
TEST(KeyTableFit, DirectWhileSmallNextToTheRecordOrTheScan) {
  struct Case { int bitweight; int L1; int64_t scanned; bool hashed; };
  for (Case c : {Case{18, 1000, 5000000, false}, Case{18, 20, 10140, true},
                 Case{18, 16384, 0, false}, Case{18, 16382, 0, true},
                 Case{28, 10000, 10000, true}, Case{28, 10000, int64_t{1} << 28, false},
                 Case{31, 1 << 30, int64_t{1} << 40, true}})
    EXPECT_EQ(UseHashedTable(c.bitweight, c.L1, c.scanned), c.hashed)
        << c.bitweight << " " << c.L1 << " " << c.scanned;
}

}  // namespace
