// The index of a batch of records: each record's part of every run is the
// run of the record's own index, in either table form.
#include "seed/key_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/feature.h"
#include "seed/seed_key.h"
#include "seed_fixture.h"

using namespace seedtest;

namespace {

std::string Repeat(const std::string& unit, int times) {
  std::string s;
  for (int i = 0; i < times; i++) s += unit;
  return s;
}

// Window ends of every key with a run, by key.
using Runs = std::map<int64_t, std::vector<int>>;

Runs RunsOf(const KeyList& index, const std::set<int64_t>& keys) {
  Runs runs;
  for (int64_t key : keys) {
    const int64_t slot = KeySlot(index, key);
    if (slot < 0 || index.first[slot] == index.first[slot + 1]) continue;
    runs[key] = std::vector<int>(index.listcompress + index.first[slot],
                                 index.listcompress + index.first[slot + 1]);
  }
  return runs;
}

struct BatchCase {
  const char* name;
  std::vector<std::string> seeds;
  double trim;
  int max_occ;
  int64_t scanned;  // picks the batch's table form
  bool hashed;      // the form it picks
  std::vector<std::string> records;
};

void ExpectPartsAreOwnIndexes(const BatchCase& c, KeyTableSpace* space) {
  SetSeeds(c.seeds);
  const SeedTable seeds = RunSeedTable();
  std::vector<std::vector<unsigned char>> codes;
  std::vector<BatchLetters> letters;
  for (const std::string& r : c.records) codes.push_back(Encode(r));
  for (size_t r = 0; r < codes.size(); r++) letters.push_back({codes[r].data(), (int)c.records[r].size()});
  const int n = (int)letters.size();
  const KeyTableLimits limits{c.trim, c.max_occ, c.scanned};
  for (int s = 0; s < nbseeds; s++) {
    const std::string label = std::string(c.name) + " seed " + c.seeds[s];
    std::vector<int64_t> removed(n, 0);
    const KeyList batch = BuildBatchKeyTable(letters.data(), n, seeds, s, limits, space, removed.data());
    EXPECT_EQ(batch.slot_key != nullptr, c.hashed) << label;
    // Entries ascend within each run: by record, then by window end.
    for (uint64_t i = 0; i < batch.slots; i++)
      for (int j = batch.first[i] + 1; j < batch.first[i + 1]; j++)
        ASSERT_LT(batch.listcompress[j - 1], batch.listcompress[j]) << label << " slot " << i;
    std::set<int64_t> keys;
    for (int r = 0; r < n; r++)
      for (int i = 0; i + span[s] <= letters[r].L1; i++) keys.insert(ComputeSeedKey(seeds, s, letters[r].letters, i));
    keys.erase(-1);
    std::vector<Runs> parts(n);
    for (const auto& [key, run] : RunsOf(batch, keys))
      for (int entry : run) parts[entry >> BATCH_POS_BITS][key].push_back(entry & BATCH_MAX_LENGTH);
    int64_t own_entries = 0;
    for (int r = 0; r < n; r++) {
      for (KeyTableForm form : {KeyTableForm::Direct, KeyTableForm::Hashed}) {
        if (form == KeyTableForm::Direct && seeds.bitweight[s] > 24) continue;
        KeyTableSpace own_space{};
        int64_t own_removed = 0;
        const KeyList own = BuildKeyTable(letters[r].letters, letters[r].L1, seeds, s, limits, form,
                                          &own_space, &own_removed);
        const std::string where = label + " record " + std::to_string(r) +
                                  (form == KeyTableForm::Direct ? " direct" : " hashed");
        EXPECT_EQ(parts[r], RunsOf(own, keys)) << where;
        EXPECT_EQ(removed[r], own_removed) << where;
        if (form == KeyTableForm::Hashed) own_entries += own.first[own.slots];
        std::free(own_space.first);
        std::free(own_space.slot_key);
        std::free(own_space.window_slot);
        std::free(own_space.listcompress);
      }
    }
    EXPECT_EQ(batch.first[batch.slots], own_entries) << label;  // no entry beyond the records' own
  }
}

// The trim is judged on each record's own counts (under "##" the poly-A run
// loses its one key, the other records keep all theirs, though the batch
// holds some keys more often); the cap takes keys seen more than its count
// in one record, whatever the others hold. Weight 20 leaves out the one-
// and two-base words; weight 40 is always hashed.
TEST(BatchKeyTable, EachRecordsPartIsItsOwnIndex) {
  const std::string tandem = Repeat("ACGTTG", 40), polya = std::string(60, 'A') + Repeat("CA", 30);
  const std::vector<std::string> mixed = {RandomText(400, 1), tandem, "", "A", RandomText(700, 2, "ACGTN"),
                                          tandem.substr(0, 40) + RandomText(90, 3), polya, RandomText(30, 4)};
  const BatchCase cases[] = {
      {"trim", {"##", "#-#"}, 0.3, 0, 1 << 20, false, mixed},
      {"trim and cap", {"##-#", "#@#"}, 1e9, 3, 0, false, mixed},
      {"cap only", {"###"}, 0, 5, 0, false, mixed},
      {"heavy direct", {"##########", "#####-#####"}, 0.001, 0, int64_t{1} << 21, false, mixed},
      {"heavy hashed", {"##########", "#####-#####"}, 0.001, 8, 0, true, mixed},
      {"weight 40", {"####################"}, 0.001, 0, int64_t{1} << 40, true, mixed},
      {"records without a window", {"####-#"}, 0.3, 0, 0, true, {"", "ACG", "", "NNNNNNNN"}},
  };
  KeyTableSpace space{};  // kept from one batch to the next
  for (const BatchCase& c : cases) ExpectPartsAreOwnIndexes(c, &space);
}

// The largest batch: the last record's entries fill the top of an int, and
// a record of the largest length keeps its window ends whole.
TEST(BatchKeyTable, LargestRecordNumberAndLength) {
  BatchCase c{"largest", {"####"}, 0, 0, 0, false, {}};
  for (int r = 0; r < BATCH_MAX_RECORDS - 1; r++) c.records.push_back(RandomText(9, r));
  c.records.push_back(RandomText(BATCH_MAX_LENGTH, 5));
  KeyTableSpace space{};
  ExpectPartsAreOwnIndexes(c, &space);
}

}  // namespace
