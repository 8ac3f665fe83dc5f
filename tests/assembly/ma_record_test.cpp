/*
 * Checks how tuple runs leave a cell's linked list, either into a new alignment through CreateMA
 * or out of existence through FreeTupleRange. Both take the tuple before the run, then its first
 * and last tuple, and close the gap in the list. CreateMA also cuts the run's tail, removes
 * diag_shift from its diagonals, appends the record to the feature's list and counts it.
 */
#include "assembly/ma_record.h"

#include <gtest/gtest.h>

#include "core/feature.h"
#include "core/tuple.h"

namespace {

// Four linked tuples of size 5 end at 100, 110, 120 and 130, on shifted diagonals 1000 to 1003.
struct MaRecordTest : ::testing::Test {
  Feature f{};
  TupleList cell{};
  tuple* t[4];
  void SetUp() override {
    for (int i = 0; i < 4; i++) t[i] = CreateTuple(100 + 10 * i, 1000 + i, 5);
    for (int i = 0; i < 3; i++) t[i]->next = t[i + 1];
    cell.tuples = t[0];
    f.diag_shift = 1000;
    f.chunk1 = 3;
    f.chunk2 = 7;
    f.reverse = 1;
  }
};

TEST_F(MaRecordTest, TakesTheCellsFirstTuples) {
  MA* ma = CreateMA(1, 2, 30, 40, &cell, nullptr, t[0], t[1], 77, 1.5, &f);
  EXPECT_EQ(cell.tuples, t[2]);  // the rest stays for further assembly
  EXPECT_EQ(ma->tuples, t[0]);
  EXPECT_EQ(t[1]->next, nullptr);
  EXPECT_EQ(t[0]->diag, 0);  // free of diag_shift
  EXPECT_EQ(t[1]->diag, 1);
  EXPECT_EQ(t[2]->diag, 1002);
  EXPECT_EQ((std::vector<int>{ma->left1, ma->left2, ma->right1, ma->right2, ma->score}),
            (std::vector<int>{1, 2, 30, 40, 77}));
  EXPECT_EQ(ma->chunk1, 3);
  EXPECT_EQ(ma->chunk2, 7);
  EXPECT_EQ(ma->reverse, 1);
  EXPECT_EQ(ma->entropy, 0.0f);  // the entropy argument is not stored
  EXPECT_EQ(ma->next, nullptr);
  EXPECT_EQ(f.ma_first, ma);
  EXPECT_EQ(f.ma_last, ma);
  EXPECT_EQ(f.counters.nb_align_detected, 1);
}

TEST_F(MaRecordTest, TakesARunFromTheMiddleAndAppends) {
  MA* first = CreateMA(0, 0, 1, 1, &cell, t[0], t[1], t[2], 10, 0, &f);
  EXPECT_EQ(cell.tuples, t[0]);
  EXPECT_EQ(t[0]->next, t[3]);
  EXPECT_EQ(first->tuples, t[1]);
  EXPECT_EQ(t[2]->next, nullptr);
  // Every tuple: pos - diag is its first-sequence end.
  EXPECT_EQ(t[1]->pos - t[1]->diag, 110 - 1);
  // The cell now holds t[0] followed directly by t[3], so this run is two tuples long and empties
  // the cell.
  MA* second = CreateMA(0, 0, 1, 1, &cell, nullptr, t[0], t[3], 20, 0, &f);
  EXPECT_EQ(cell.tuples, nullptr);
  EXPECT_EQ(f.ma_first, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(f.ma_last, second);
  EXPECT_EQ(f.counters.nb_align_detected, 2);
}

TEST_F(MaRecordTest, FreeTupleRangeUnlinksLikeCreateMA) {
  FreeTupleRange(&cell, t[0], t[1], t[2]);
  EXPECT_EQ(cell.tuples, t[0]);
  EXPECT_EQ(t[0]->next, t[3]);
  FreeTupleRange(&cell, nullptr, t[0], t[0]);
  EXPECT_EQ(cell.tuples, t[3]);
  FreeTupleRange(&cell, nullptr, t[3], t[3]);
  EXPECT_EQ(cell.tuples, nullptr);
  // Freeing a run is not a detection, so the counter stays at zero.
  EXPECT_EQ(f.counters.nb_align_detected, 0);
}

}  // namespace
