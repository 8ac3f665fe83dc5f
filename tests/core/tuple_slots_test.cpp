#include "core/tuple_slots.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace {

// Random sets, clears and conditional clears on a few crowded diagonals
// (long probe runs, deletions inside them, growth, diagonals sharing a bit
// of the may-name filter, redraws of it) agree with a plain map.
TEST(TupleSlots, AgreesWithAPlainMap) {
  for (int spread : {8, 3000, 1 << 20}) {
    for (int stride : {1, 1024}) {
      TupleSlots m{};
      std::unordered_map<int, unsigned> want;
      std::mt19937 rng(spread);
      for (int step = 0; step < 200000; step++) {
        const int d = (int)(rng() % (unsigned)spread) * stride;  // 1024: shared homes, bits
        const unsigned id = 1 + rng() % 5;
        switch (rng() % 4) {
          case 0:
          case 1:
            SetSlotTuple(&m, d, id);
            want[d] = id;
            break;
          case 2:
            ClearSlotTuple(&m, d);
            want.erase(d);
            break;
          default:
            ClearSlotTuple(&m, d, id);
            if (want.count(d) && want[d] == id) want.erase(d);
        }
        const int probe = (int)(rng() % (unsigned)spread) * stride;
        ASSERT_EQ(SlotTuple(m, probe), want.count(probe) ? want[probe] : 0u) << step;
        ASSERT_EQ(m.count, want.size());
      }
      for (const auto& [d, id] : want) EXPECT_EQ(SlotTuple(m, d), id);
      ClearTupleSlots(&m);
      EXPECT_EQ(SlotTuple(m, want.empty() ? 0 : want.begin()->first), 0u);
      FreeTupleSlots(&m);
    }
  }
}

}  // namespace
