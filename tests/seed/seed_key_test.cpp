#include "seed/seed_key.h"

#include <gtest/gtest.h>

#include "seed_fixture.h"

using namespace seedtest;

TEST(ComputeSeedKey, MatchAndTransitionPositions) {
  SetSeeds({"#@#"});
  struct Case { const char* window; int64_t key; } cases[] = {
      {"AGT", 3}, {"AAT", 3}, {"GAT", 19}, {"ACT", 7},
      {"RYU", 7},  // R as A under '#', Y a pyrimidine under '@', U as T
      {"agt", 3},  // lowercase keys like uppercase without -l
  };
  for (const Case& c : cases) EXPECT_EQ(ComputeSeedKey(RunSeedTable(), 0, Encode(c.window).data(), 0), c.key) << c.window;
}

TEST(ComputeSeedKey, MaskedLetterAnywhereHasNoKey) {
  SetSeeds({"#-#"});
  EXPECT_EQ(ComputeSeedKey(RunSeedTable(), 0, Encode("ACT").data(), 0), 3);
  for (const char* w : {"ANT", "NCT", "ACN", "AWT", "AbT"})
    EXPECT_EQ(ComputeSeedKey(RunSeedTable(), 0, Encode(w).data(), 0), -1) << w;
  SetSeeds({"---"});  // only jokers: one key for every usable window
  EXPECT_EQ(ComputeSeedKey(RunSeedTable(), 0, Encode("GTC").data(), 0), 0);
  EXPECT_EQ(ComputeSeedKey(RunSeedTable(), 0, Encode("GNC").data(), 0), -1);
}

TEST(ComputeSeedKey, LowercaseMaskingOption) {
  SetSeeds({"##"});
  int saved[32];
  std::copy(Parameters.letter_masked, Parameters.letter_masked + 32, saved);
  for (int c = 16; c < 32; c++) Parameters.letter_masked[c] = 1;  // as -l sets it
  EXPECT_EQ(ComputeSeedKey(RunSeedTable(), 0, Encode("Ac").data(), 0), -1);
  EXPECT_EQ(ComputeSeedKey(RunSeedTable(), 0, Encode("AC").data(), 0), 1);
  std::copy(saved, saved + 32, Parameters.letter_masked);
}

// The rolling scanner gives exactly the direct keys, for every seed and
// window, masked letters included, short and long spans alike.
TEST(KeyScanner, SameKeysAsDirectComputation) {
  const std::vector<std::vector<std::string>> tables = {
      {"###-#@-##@##", "###--#-#--#-###"},
      {"#", "@@", "#@#-@", "##############################@#"},  // spans 1 .. 32
      {"##@", "#-###-#-@###-#-#-####-@#-#-##-###"},  // a span of 33: direct keys
  };
  const std::string text = RandomText(3000, 7, "ACGTACGTACGTRYUNacgtW");
  const std::vector<unsigned char> codes = Encode(text);
  for (const auto& table : tables) {
    SetSeeds(table);
    const SeedTable seeds = RunSeedTable();
    KeyScanner scanner;
    StartKeyScanner(&scanner, seeds, codes.data(), (int)text.size());
    for (int start = 0; start < (int)text.size(); start++) {
      AdvanceKeyScanner(&scanner, start);
      for (int s = 0; s < nbseeds; s++) {
        if (start > (int)text.size() - span[s]) continue;
        ASSERT_EQ(ScannerKey(&scanner, s, start), ComputeSeedKey(RunSeedTable(), s, codes.data(), start))
            << "seed " << table[s] << " start " << start;
      }
    }
  }
}
