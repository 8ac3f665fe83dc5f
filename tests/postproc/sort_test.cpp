/*
 * Checks how alignment lists are sorted and merged under the different sort codes. Lists are
 * singly linked MA records handled as a first and last pointer, and walk compares the tail as well
 * as the order. The tests cover the radix sort of records or whole blocks, the sort of one
 * strand's list, the merge of the two strands and the merge into the accumulated results;
 * driverStep chains these in the order they depend on, as the merges expect sorted input. The
 * active order comes from the global Parameters, so setSort has to run before any sort or merge.
 */
#include "postproc/sort.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/ma.h"
#include "core/feature.h"
#include "core/config.h"
#include "sequence/sequence_data.h"

namespace {

// Owns the records of one test and builds lists from them.
struct Records {
  // A deque keeps the addresses of existing elements when it grows at the end. The lists hold raw
  // pointers into it, which a reallocating vector would leave dangling.
  std::deque<MA> pool;

  MA* make(int score, int chunk1 = 0, int chunk2 = 0, int reverse = 0) {
    MA ma{};
    ma.score = score;
    ma.chunk1 = chunk1;
    ma.chunk2 = chunk2;
    ma.reverse = static_cast<int8_t>(reverse);
    pool.push_back(ma);
    return &pool.back();
  }
};

// Links the records in the given order; returns the head, sets *last.
MA* link(const std::vector<MA*>& records, MA** last) {
  for (size_t i = 0; i + 1 < records.size(); ++i) records[i]->next = records[i + 1];
  records.back()->next = nullptr;
  *last = records.back();
  return records.front();
}

// Walks a list, checking that `last` is its tail.
std::vector<MA*> walk(MA* first, MA* last) {
  std::vector<MA*> out;
  for (MA* m = first; m; m = m->next) out.push_back(m);
  if (!out.empty()) {
    EXPECT_EQ(out.back(), last);
  }
  return out;
}

std::vector<int> scores(const std::vector<MA*>& list) {
  std::vector<int> out;
  for (MA* m : list) out.push_back(m->score);
  return out;
}

// Sets the -s value the way the option parser does.
void setSort(int code) {
  Parameters.sort_code = code;
  Parameters.sort_group = code / 10;
}

class SortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Parameters;
    saved_seqdata_ = seqdata[1];
    seqdata[1].nbchunks = 3;
  }
  void TearDown() override {
    Parameters = saved_;
    seqdata[1] = saved_seqdata_;
  }
  Records rec;

 private:
  ParametersRecord saved_;
  SequenceData saved_seqdata_;
};

// c1 and c2 share a score, so their input order shows whether the sort is stable.
TEST_F(SortTest, ScoresDescendAndEqualKeysKeepTheirOrder) {
  setSort(0);
  MA* a = rec.make(100);
  MA* b = rec.make(300);
  MA* c1 = rec.make(200);
  MA* c2 = rec.make(200);
  MA* last;
  MA* first = link({a, c1, b, c2}, &last);
  // The third argument is the highest key bit examined, bit 30, so the sign bit takes no part. The
  // last argument chooses between single records (0) and whole blocks (1).
  radixSortMA(&first, &last, 1 << 30, 0);
  EXPECT_EQ(walk(first, last), (std::vector<MA*>{b, c1, c2, a}));
  EXPECT_EQ(last->next, nullptr);
}

TEST_F(SortTest, KeysRankByTheirLow31Bits) {
  // Mutual information keys are <= 0: 0 ranks after every negative key, and
  // negative keys keep their numeric order.
  setSort(2);
  std::vector<MA*> list;
  for (float mi : {0.0f, -0.5f, -0.002f, -3.0f}) {
    MA* m = rec.make(0);
    m->mutual_info = mi;
    list.push_back(m);
  }
  MA* last;
  MA* first = link(list, &last);
  radixSortMA(&first, &last, 1 << 30, 0);
  std::vector<int> keys;
  for (MA* m : walk(first, last)) keys.push_back(keyMutualInformation(m));
  // Without the sign bit -2 reads as 2147483646, -500 as 2147483148 and -3000 as 2147480648, while
  // 0 stays 0. Descending order therefore puts 0 last.
  EXPECT_EQ(keys, (std::vector<int>{-2, -500, -3000, 0}));
}

// The key is 2147483647 - left2, so the usual descending sort yields increasing starts. The score
// repeats left2 just to make the result easy to read.
TEST_F(SortTest, SecondPositionSortsByIncreasingStart) {
  setSort(5);
  std::vector<MA*> list;
  for (int left2 : {300, 10, 200, 0}) {
    MA* m = rec.make(left2);
    m->left2 = left2;
    list.push_back(m);
  }
  MA* last;
  MA* first = link(list, &last);
  radixSortMA(&first, &last, 1 << 30, 0);
  EXPECT_EQ(scores(walk(first, last)), (std::vector<int>{0, 10, 200, 300}));
}

TEST_F(SortTest, StrandMergeComparesKeysInTheSortOrder) {
  // -s 2: a key of 0 ranks after a negative key on either strand.
  setSort(2);
  // Trying the zero key on each strand shows that the order comes from the comparison and not from
  // which list is preferred. A plain signed comparison would put 0 first and disagree with the
  // radix sort.
  for (int zero_on_reverse : {0, 1}) {
    Feature fwd{}, rev{};
    MA* zero = rec.make(1, 0, 0, zero_on_reverse);
    MA* negative = rec.make(2, 0, 0, !zero_on_reverse);
    negative->mutual_info = -0.005f;
    Feature* zero_side = zero_on_reverse ? &rev : &fwd;
    Feature* negative_side = zero_on_reverse ? &fwd : &rev;
    zero_side->ma_first = link({zero}, &zero_side->ma_last);
    negative_side->ma_first = link({negative}, &negative_side->ma_last);
    MA *first, *last;
    mergeStrandLists(&fwd, &rev, &first, &last);
    EXPECT_EQ(walk(first, last), (std::vector<MA*>{negative, zero}));
  }
}

TEST_F(SortTest, BlocksMoveAsWholeRunsRankedByTheirFirstRecord) {
  setSort(70);  // chunk_order: chunk2
  MA* b1 = rec.make(50, 0, 1);
  MA* b2 = rec.make(90, 0, 1);  // not the run's first record: ignored
  MA* c1 = rec.make(60, 0, 2);
  MA* c2 = rec.make(10, 0, 2);
  MA* a1 = rec.make(55, 0, 0);
  MA* last;
  MA* first = link({b1, b2, c1, c2, a1}, &last);
  radixSortMA(&first, &last, 1 << 30, 1);
  // The runs rank by 60, 55 and 50, their first scores. Ranking by the best score would have moved
  // b1 and b2 to the front because of the 90.
  EXPECT_EQ(walk(first, last), (std::vector<MA*>{c1, c2, a1, b1, b2}));
}

TEST_F(SortTest, SortKeysUseIntegerArithmetic) {
  seqdata[0].nbchunks = 1;
  // A local array stands in for the chunk sizes, so the saved pointer must be put back before the
  // function returns.
  int sizes[1] = {1000};
  int* saved_sizes = seqdata[0].chunksize;
  seqdata[0].chunksize = sizes;
  MA m{};
  m.score = 200;
  m.entropy = 2.5f;
  m.mutual_info = -1.25f;
  m.left1 = 100;
  m.right1 = 200;
  m.left2 = 10;
  m.right2 = 107;
  // The identity keys add the 3 substitutions to a different gap count each: 4 columns give 7,
  // gap_bases1 gives 6 and gap_bases2 gives 4.
  m.transitions = 2;
  m.transversions = 1;
  m.gap_columns = 4;
  m.gap_bases1 = 3;
  m.gap_bases2 = 1;
  m.chunk1 = 0;
  m.chunk2 = 2;
  EXPECT_EQ(keyScore(&m), 200);
  EXPECT_EQ(keyEntropy(&m), 2500);
  EXPECT_EQ(keyMutualInformation(&m), -1250);
  EXPECT_EQ(keyEntropyScore(&m), 500);
  EXPECT_EQ(keyFirstPosition(&m), 800);  // 1000 - 200
  m.reverse = 1;
  EXPECT_EQ(keyFirstPosition(&m), 100);  // left1 on the reverse strand
  EXPECT_EQ(keySecondPosition(&m), 2147483647 - 10);
  // 1000 + 7000 / -100 = 930; 1000 + 6 * -1000 / 100 = 940; 1000 + 4000 / -97 = 959
  EXPECT_EQ(keyAlignmentIdentity(&m), 930);
  // The span of the first sequence is 200 - 100 = 100, and 6 differences take 60 from 1000.
  EXPECT_EQ(keyFirstIdentity(&m), 940);
  // The span of the second sequence is 107 - 10 = 97. The quotient 4000 / -97 is about -41.2 and
  // is cut to -41, giving 959.
  EXPECT_EQ(keySecondIdentity(&m), 959);
  EXPECT_EQ(chunkKeyFirst(&m), 0);
  EXPECT_EQ(chunkKeySecond(&m), 2);
  EXPECT_EQ(chunkKeyBoth(&m), 3 * 2 + 0);
  // Truncation toward zero of a negative quotient: 1000 + 1000 / -3 = 667.
  m.transitions = 1;
  m.transversions = 0;
  m.gap_bases2 = 0;
  m.left2 = 0;
  m.right2 = 3;
  // The quotient is -333.3: cutting it to -333 gives 667, whereas rounding down to -334 would give
  // 666.
  EXPECT_EQ(keySecondIdentity(&m), 667);
  seqdata[0].chunksize = saved_sizes;
}

TEST_F(SortTest, EntropyScoreKeyOfAHugeScoreStaysOnTop) {
  // 2e9 * 5.5 is far beyond the int range: the key saturates and still ranks
  // above an ordinary alignment.
  setSort(3);
  MA* huge = rec.make(2000000000);
  huge->entropy = 5.5f;
  MA* small = rec.make(1000);
  small->entropy = 4.0f;
  // Converting an out-of-range floating value to int is undefined in C++, so the product has to be
  // limited before the conversion.
  EXPECT_EQ(keyEntropyScore(huge), 2147483647);
  MA* last;
  MA* first = link({small, huge}, &last);
  radixSortMA(&first, &last, 1 << 30, 0);
  EXPECT_EQ(walk(first, last), (std::vector<MA*>{huge, small}));
}

TEST_F(SortTest, WorkerListSortsWholeOrPerSecondSequence) {
  struct Case {
    int code;
    std::vector<int> expected;
  };
  // Code 0 sorts across the whole list. Code 20 keeps the chunk2 runs in place and sorts inside
  // each: 50, 30 for chunk2 0, then 90, 40 for 1, then 80 for 2. The input already has its records
  // grouped by chunk2.
  for (const Case& c : {Case{0, {90, 80, 50, 40, 30}}, Case{20, {50, 30, 90, 40, 80}}}) {
    setSort(c.code);
    Records local;
    Feature f{};
    f.ma_first = link({local.make(30, 0, 0), local.make(50, 0, 0), local.make(40, 0, 1),
                       local.make(90, 0, 1), local.make(80, 0, 2)},
                      &f.ma_last);
    sortWorkerList(&f);
    EXPECT_EQ(scores(walk(f.ma_first, f.ma_last)), c.expected) << "-s " << c.code;
  }
}

TEST_F(SortTest, StrandMergeGivesTiesToTheReverseStrand) {
  setSort(0);
  Feature fwd{}, rev{};
  MA* f1 = rec.make(100, 0, 0, 0);
  MA* f2 = rec.make(40, 0, 0, 0);
  MA* r1 = rec.make(100, 0, 0, 1);
  MA* r2 = rec.make(60, 0, 0, 1);
  fwd.ma_first = link({f1, f2}, &fwd.ma_last);
  rev.ma_first = link({r1, r2}, &rev.ma_last);
  MA *first, *last;
  mergeStrandLists(&fwd, &rev, &first, &last);
  // Both lists start with 100, and r1 comes out before f1.
  EXPECT_EQ(walk(first, last), (std::vector<MA*>{r1, f1, r2, f2}));
}

TEST_F(SortTest, StrandMergeBySecondSequenceThenKey) {
  setSort(20);
  Feature fwd{}, rev{};
  MA* f1 = rec.make(10, 0, 0, 0);
  MA* f2 = rec.make(70, 0, 1, 0);
  MA* r1 = rec.make(90, 0, 1, 1);
  MA* r2 = rec.make(20, 0, 2, 1);
  fwd.ma_first = link({f1, f2}, &fwd.ma_last);
  rev.ma_first = link({r1, r2}, &rev.ma_last);
  MA *first, *last;
  mergeStrandLists(&fwd, &rev, &first, &last);
  // chunk2 decides first, so f1 leads with a score of just 10. Within chunk2 1 the key decides: r1
  // with 90 before f2 with 70.
  EXPECT_EQ(walk(first, last), (std::vector<MA*>{f1, r1, f2, r2}));
}

TEST_F(SortTest, StrandMergeWithAnEmptySide) {
  setSort(0);
  Feature fwd{}, rev{};
  MA* f1 = rec.make(10);
  fwd.ma_first = link({f1}, &fwd.ma_last);
  MA *first = nullptr, *last = nullptr;
  mergeStrandLists(&fwd, &rev, &first, &last);
  EXPECT_EQ(walk(first, last), (std::vector<MA*>{f1}));
  // first and last still point at f1 here, so the null checks prove that merging two empty lists
  // overwrites both outputs.
  mergeStrandLists(&rev, &rev, &first, &last);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(last, nullptr);
}

// Runs one record's list through the driver's steps: strand merge, block sort
// for tens above 4, merge into the results.
void driverStep(Feature* fwd, Feature* rev, MA** results_first, MA** results_last) {
  MA *first = nullptr, *last = nullptr;
  if (fwd->ma_first) sortWorkerList(fwd);
  if (rev->ma_first) sortWorkerList(rev);
  mergeStrandLists(fwd, rev, &first, &last);
  // The block sort must follow the strand merge, because it moves runs as they stand and needs
  // both strands' records of a sequence to be adjacent.
  if (Parameters.sort_group > 4) radixSortMA(&first, &last, 1 << 30, 1);
  MergeSort_MALists(first, last, results_first, results_last);
}

TEST_F(SortTest, DefaultOrderRanksSecondSequencesByTheirBestAlignment) {
  setSort(70);
  Feature fwd{}, rev{};
  // Second-file sequences B (chunk2 1, best 50) and C (chunk2 2, best 90).
  fwd.ma_first = link({rec.make(50, 0, 1), rec.make(20, 0, 1), rec.make(30, 0, 2),
                       rec.make(90, 0, 2)},
                      &fwd.ma_last);
  rev.ma_first = link({rec.make(40, 0, 1, 1)}, &rev.ma_last);
  MA *results_first = nullptr, *results_last = nullptr;
  driverStep(&fwd, &rev, &results_first, &results_last);
  std::vector<MA*> out = walk(results_first, results_last);
  // After the strand merge B holds 50, 40, 20 and C holds 90, 30. C's first record beats B's, so
  // the whole of C moves ahead, including its 30.
  EXPECT_EQ(scores(out), (std::vector<int>{90, 30, 50, 40, 20}));
  EXPECT_EQ(out[3]->reverse, 1);
}

TEST_F(SortTest, ResultMergesByKeyOrBySecondSequence) {
  // Two first-file records, each with one forward list of (chunk2, score).
  struct Case {
    int code;
    // For example, 1190 is chunk1 1, chunk2 1, score 90, and 130 is chunk1 0, chunk2 1, score 30.
    std::vector<int> expected;  // chunk1 * 1000 + chunk2 * 100 + score
  };
  for (const Case& c : {Case{0, {1190, 60, 1050, 130}}, Case{20, {60, 1050, 1190, 130}},
                        Case{10, {60, 130, 1190, 1050}}, Case{50, {60, 1190, 1050, 130}}}) {
    setSort(c.code);
    Records local;
    MA *results_first = nullptr, *results_last = nullptr;
    for (int chunk1 : {0, 1}) {
      Feature fwd{}, rev{};
      fwd.ma_first = chunk1 == 0 ? link({local.make(60, 0, 0), local.make(30, 0, 1)}, &fwd.ma_last)
                                 : link({local.make(50, 1, 0), local.make(90, 1, 1)}, &fwd.ma_last);
      driverStep(&fwd, &rev, &results_first, &results_last);
    }
    std::vector<int> got;
    for (MA* m : walk(results_first, results_last))
      got.push_back(m->chunk1 * 1000 + m->chunk2 * 100 + m->score);
    EXPECT_EQ(got, c.expected) << "-s " << c.code;
  }
}

TEST_F(SortTest, MergeKeepsResultRecordFirstOnTies) {
  setSort(0);
  MA* kept = rec.make(50, 0);
  MA* added = rec.make(50, 1);
  MA *results_first = kept, *results_last = kept;
  kept->next = nullptr;
  added->next = nullptr;
  MergeSort_MALists(added, added, &results_first, &results_last);
  // Here the record already in the results wins the tie, so equal scores stay in the order in
  // which their lists were merged.
  EXPECT_EQ(walk(results_first, results_last), (std::vector<MA*>{kept, added}));
}

// Placement follows chunk1 alone: -1 goes before 0, 1 between 0 and 2, and 3 after 2. The first
// insertion must move the head pointer and the last one the tail pointer.
TEST_F(SortTest, BlockPlacementByFirstSequence) {
  setSort(70);
  MA* r0 = rec.make(1, 0);
  MA* r2 = rec.make(2, 2);
  MA *results_first, *results_last;
  results_first = link({r0, r2}, &results_last);
  // Before everything, in the middle, after everything.
  MA* front = rec.make(3, -1);
  front->next = nullptr;
  MergeSort_MALists(front, front, &results_first, &results_last);
  MA* middle = rec.make(4, 1);
  middle->next = nullptr;
  MergeSort_MALists(middle, middle, &results_first, &results_last);
  MA* back = rec.make(5, 3);
  back->next = nullptr;
  MergeSort_MALists(back, back, &results_first, &results_last);
  EXPECT_EQ(walk(results_first, results_last),
            (std::vector<MA*>{front, r0, middle, r2, back}));
}

TEST_F(SortTest, CorruptedBlockTailWarnsAndLinksAnyway) {
  setSort(10);
  MA* r0 = rec.make(1, 0);
  MA* r2 = rec.make(2, 2);
  MA *results_first, *results_last;
  results_first = link({r0, r2}, &results_last);
  MA* stray = rec.make(9, 7);
  MA* inserted = rec.make(4, 1);
  inserted->next = stray;  // a tail that still has a successor
  testing::internal::CaptureStderr();
  MergeSort_MALists(inserted, inserted, &results_first, &results_last);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "* Warning : \"MergeSort_MALists() : \\\"query chunk sorted\\\" list is "
            "corrupted\" \n");
  // The inserted tail's next is overwritten with r2, so stray drops out of the list and the
  // results stay properly terminated.
  EXPECT_EQ(walk(results_first, results_last), (std::vector<MA*>{r0, inserted, r2}));
}

TEST_F(SortTest, FinalBlockSortRanksFirstSequencesByTheirFirstRecord) {
  // -s 40: chunk1 0 holds (chunk2 0, 30), (chunk2 1, 90); chunk1 1 holds
  // (chunk2 0, 80), (chunk2 1, 40). The final sort ranks chunk1 1 first by its
  // first record (80 > 30), although chunk1 0 has the best alignment.
  setSort(40);
  MA *results_first = nullptr, *results_last = nullptr;
  for (int chunk1 : {0, 1}) {
    Feature fwd{}, rev{};
    fwd.ma_first = link({rec.make(chunk1 ? 80 : 30, chunk1, 0), rec.make(chunk1 ? 40 : 90, chunk1, 1)},
                        &fwd.ma_last);
    // Group 4 is not above 4, so driverStep does no block sort here and the results reach the
    // final sort still ordered by chunk1.
    driverStep(&fwd, &rev, &results_first, &results_last);
  }
  radixSortMA(&results_first, &results_last, 1 << 30, 1);
  std::vector<int> got;
  for (MA* m : walk(results_first, results_last)) got.push_back(m->chunk1 * 100 + m->score);
  EXPECT_EQ(got, (std::vector<int>{180, 140, 30, 90}));
}

}  // namespace
