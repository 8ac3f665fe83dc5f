/*
 * Checks alignment regrouping, from whole runs down to the structures beneath it. The full runs
 * hang a list of MA records and an empty AVL tree on a Feature, call regroupAlignments, and
 * compare the surviving records, the counters and standard error. The lower tests call single
 * steps directly: choosing where two tuple chains are spliced, keeping the four-slot link tables
 * and their reciprocal entries, ordering the queue and diagonal lists, and walking the candidates.
 * Scoring depends on the globals Parameters, max_abs_score, delta and seqdata[1].size, so the
 * Regroup fixture sets them before its tests and restores them afterwards.
 */
#include "postproc/regroup_internal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "postproc/avl.h"
#include "core/feature.h"
#include "core/config.h"
#include "core/tuple.h"
#include "sequence/sequence_data.h"
#include "support/common_fixture.h"

namespace {

// The expected splice points treat pos as the segment's end in the second sequence and pos - diag
// as its end in the first. The start is size positions earlier: {1134, 512, 10} starts at 1124 in
// the second sequence and 612 in the first.
struct Seg {
  int pos, diag, size;
};

// Appends through link, the address of the pointer to fill next, so the head needs no special
// case. The zeroed allocation leaves next null, which ends the chain; an empty list gives a null
// head.
tuple* make_chain(std::initializer_list<Seg> segs) {
  tuple* head = nullptr;
  tuple** link = &head;
  for (const Seg& s : segs) {
    tuple* t = static_cast<tuple*>(std::calloc(1, sizeof(tuple)));
    t->pos = s.pos;
    t->diag = s.diag;
    t->size = s.size;
    *link = t;
    link = &t->next;
  }
  return head;
}

int chain_length(const tuple* t) {
  int n = 0;
  for (; t; t = t->next) n++;
  return n;
}

using test_support::new_ma;

// An alignment on one diagonal (second - first = diag) with one tuple.
MA* on_diagonal(int left1, int right1, int diag, int score, int chunk2 = 0) {
  return new_ma(left1, left1 + diag, right1, right1 + diag, score,
                make_chain({{right1 + diag, diag, right1 - left1}}), chunk2);
}

// Gives a test fixed costs and an empty Feature with its own tree. The globals are shared by the
// whole program, so a test may change them freely but relies on TearDown to put them back.
class Regroup : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Parameters;
    saved_max_abs_ = max_abs_score;
    saved_delta_ = delta;
    saved_size_ = seqdata[1].size;
    // With these costs the expected join scores come to score + score - 16 - 4 * (diagonal shift)
    // - 5 * (smaller border gap), the 5 being max_abs_score.
    Parameters.gap_open = -16;
    Parameters.gap_extend = -4;
    // These three window settings give three passes (64, 1025, 16401), which the counter
    // expectations below rely on.
    Parameters.window_min = 64;
    Parameters.window_max = 65536;
    Parameters.window_coef = 16.0;
    max_abs_score = 5;
    delta = 3;
    seqdata[1].size = 10000;
    f_ = static_cast<Feature*>(std::calloc(1, sizeof(Feature)));
    tree_ = AvlTree{};
    f_->regroup.tree = &tree_;
  }
  void TearDown() override {
    Parameters = saved_;
    max_abs_score = saved_max_abs_;
    delta = saved_delta_;
    seqdata[1].size = saved_size_;
    std::free(f_);
  }
  // The list must not be empty, because front() and back() need an element. The last record's next
  // is left as it is, so it must already be null.
  void set_list(std::vector<MA*> list) {
    for (size_t i = 0; i + 1 < list.size(); i++) list[i]->next = list[i + 1];
    f_->ma_first = list.front();
    f_->ma_last = list.back();
  }
  std::vector<MA*> list() const {
    std::vector<MA*> out;
    for (MA* m = f_->ma_first; m; m = m->next) out.push_back(m);
    return out;
  }
  // Runs regrouping and returns what it wrote to standard error.
  std::string regroup() {
    testing::internal::CaptureStderr();
    regroupAlignments(f_);
    return testing::internal::GetCapturedStderr();
  }

  Feature* f_ = nullptr;
  AvlTree tree_{};

 private:
  ParametersRecord saved_;
  int saved_max_abs_ = 0, saved_delta_ = 0, saved_size_ = 0;
};

// The expected values fit a next window of window * coef + 1: 64 gives 1025, then 16401, and the
// following 262417 exceeds 65536, hence three passes. The maximum is inclusive, as 1025 against
// 1024 shows. The added 1 lets a window of 0 grow (0, 1, 3), a product beyond the int range ends
// the sequence, and a coefficient of 1 or less runs no pass.
TEST_F(Regroup, WindowSequence) {
  struct {
    int min, max;
    double coef;
    int passes, last_window;
  } cases[] = {
      {64, 65536, 16.0, 3, 16401}, {64, 1025, 16.0, 2, 1025}, {64, 1024, 16.0, 1, 64},
      {0, 3, 2.0, 3, 3},           {64, INT_MAX, 1e16, 1, 64}, {INT_MAX, INT_MAX, 16.0, 1, INT_MAX},
      {100, 50, 16.0, 0, -1},      {64, 65536, 1.0, 0, -1},    {64, 65536, 0.0, 0, -1},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << "," << c.max << " x" << c.coef);
    // Clearing the Feature resets the counters but also wipes the tree pointer, so the pointer has
    // to be set again before the next run.
    std::memset(f_, 0, sizeof *f_);
    tree_ = AvlTree{};
    f_->regroup.tree = &tree_;
    // A marker that no pass would set: a case with zero passes must leave it untouched.
    f_->regroup.window = -1;
    Parameters.window_min = c.min;
    Parameters.window_max = c.max;
    Parameters.window_coef = c.coef;
    MA* a = on_diagonal(0, 50, 0, 100, 0);
    MA* b = on_diagonal(0, 50, 0, 100, 1);  // a second group
    set_list({a, b});
    EXPECT_EQ(regroup(), "");
    EXPECT_EQ(f_->counters.nb_align_postpros, 2 * c.passes);
    EXPECT_EQ(f_->regroup.window, c.last_window);
    EXPECT_EQ(list(), (std::vector<MA*>{a, b}));
    EXPECT_EQ(f_->ma_last, b);
    // The two records are in different groups, so each meets just itself: two tests in each pass.
    EXPECT_EQ(f_->counters.nb_grouping_tests, 2 * c.passes);
    EXPECT_EQ(f_->counters.nb_align_linked, 0);
  }
}

TEST_F(Regroup, JoinOnOneDiagonal) {
  // 10 unaligned positions in both sequences: 100 + 80 - 16 - 10 * 5 = 114.
  MA* m = on_diagonal(100, 150, 0, 100);
  // Starts 10 positions after m ends, in both sequences.
  MA* n = on_diagonal(160, 200, 0, 80);
  EXPECT_EQ(join_score(m, n), 114);
  set_list({m, n});
  EXPECT_EQ(regroup(), "");
  ASSERT_EQ(list(), std::vector<MA*>{m});
  EXPECT_EQ(f_->ma_last, m);
  EXPECT_EQ(m->score, 114);
  EXPECT_EQ(m->left1, 100);
  EXPECT_EQ(m->left2, 100);
  EXPECT_EQ(m->right1, 200);
  EXPECT_EQ(m->right2, 200);
  ASSERT_EQ(chain_length(m->tuples), 2);
  // The absorbed record's tuple is appended to m's chain unchanged, since the two did not overlap.
  EXPECT_EQ(m->tuples->next->pos, 200);
  EXPECT_EQ(m->tuples->next->size, 40);
  EXPECT_EQ(f_->counters.nb_align_linked, 1);
  // The first pass handles both records; the two later passes see just the joined one.
  EXPECT_EQ(f_->counters.nb_align_postpros, 2 + 1 + 1);
}

// The grown alignment ends at the end of the second sequence: it stays
// pending after the last sweep and is cleared with the tree.
TEST_F(Regroup, AlignmentsPendingAtTheEndAreCleared) {
  seqdata[1].size = 200;
  MA* m = on_diagonal(100, 150, 0, 100);
  MA* n = on_diagonal(160, 200, 0, 80);
  set_list({m, n});
  EXPECT_EQ(regroup(), "");
  ASSERT_EQ(list(), std::vector<MA*>{m});
  EXPECT_EQ(m->score, 114);
  EXPECT_EQ(f_->regroup.tree->root, nullptr);
  EXPECT_EQ(f_->regroup.queue_head, nullptr);
}

// The borders are 10 and 30 positions apart, so the shift is 20 diagonals: 100 + 80 - 16 - 20 * 4
// - 10 * 5 = 34. That is below both single scores, so joining would lose and both records must
// come out unchanged.
TEST_F(Regroup, NoLinkTwentyDiagonalsAway) {
  MA* m = on_diagonal(100, 150, 0, 100);
  MA* n = on_diagonal(160, 200, 20, 80);
  EXPECT_EQ(join_score(m, n), 34);
  set_list({m, n});
  EXPECT_EQ(regroup(), "");
  EXPECT_EQ(list(), (std::vector<MA*>{m, n}));
  EXPECT_EQ(m->score, 100);
  EXPECT_EQ(n->score, 80);
  EXPECT_EQ(m->right2, 150);
  EXPECT_EQ(f_->counters.nb_align_linked, 0);
  EXPECT_EQ(f_->counters.nb_grouping_tests, 3 * 3);  // n meets m and itself, m itself
}

// With a free extension the shift of 200 diagonals costs nothing, and the score is the same 114 as
// on one diagonal. The diagonal reach is otherwise a score divided by the extension cost, so zero
// needs its own handling.
TEST_F(Regroup, NoExtensionCostReachesEveryDiagonal) {
  Parameters.gap_extend = 0;
  MA* m = on_diagonal(100, 150, 0, 100);
  MA* n = on_diagonal(160, 200, 200, 80);
  EXPECT_EQ(join_score(m, n), 114);
  set_list({m, n});
  EXPECT_EQ(regroup(), "");
  ASSERT_EQ(list(), std::vector<MA*>{m});
  EXPECT_EQ(m->score, 114);
  EXPECT_EQ(m->right2, 400);
}

// Both p1 and p2 could take c, and both joins beat 500. From p1 the shift is 40 and the smaller
// gap 20: 1000 - 16 - 160 - 100 = 724. From p2 there is no shift and a gap of 10: 1000 - 16 - 50 =
// 934. c must go to p2, and p1 must stay as it was rather than absorb c as well.
TEST_F(Regroup, CustomerPreferringAnotherProducer) {
  MA* p1 = on_diagonal(0, 100, 0, 500);
  MA* p2 = on_diagonal(50, 150, -40, 500);
  MA* c = on_diagonal(160, 260, -40, 500);
  EXPECT_EQ(join_score(p1, c), 724);
  EXPECT_EQ(join_score(p2, c), 934);
  set_list({p1, p2, c});
  EXPECT_EQ(regroup(), "");
  ASSERT_EQ(list(), (std::vector<MA*>{p1, p2}));
  EXPECT_EQ(p1->score, 500);
  EXPECT_EQ(p1->right2, 100);
  EXPECT_EQ(p2->score, 934);
  EXPECT_EQ(p2->right1, 260);
  EXPECT_EQ(p2->right2, 220);
  EXPECT_EQ(f_->counters.nb_align_linked, 1);
}

// a and b share group 0 and join. c and d have the same geometry as that pair but different chunk2
// values, so they must stay apart.
TEST_F(Regroup, GroupsAreRegroupedSeparately) {
  MA* a = on_diagonal(100, 150, 0, 100, 0);
  MA* b = on_diagonal(160, 200, 0, 80, 0);
  MA* c = on_diagonal(100, 150, 0, 100, 1);
  MA* d = on_diagonal(160, 200, 0, 80, 2);  // would join c in the same group
  set_list({a, b, c, d});
  EXPECT_EQ(regroup(), "");
  EXPECT_EQ(list(), (std::vector<MA*>{a, c, d}));
  EXPECT_EQ(a->score, 114);
  EXPECT_EQ(c->score, 100);
  EXPECT_EQ(f_->ma_last, d);
  EXPECT_EQ(f_->counters.nb_align_linked, 1);
}

// The group's first record grows, then is itself absorbed by a record that
// ends later (possible only with scores above max_abs_score per position).
TEST_F(Regroup, AbsorbedFirstRecordLeavesAValidList) {
  // x and y join first: 50 + 200 - 16 - 2 * 5 = 224, and x now ends at 60, after z's end at 40.
  MA* x = on_diagonal(0, 10, 0, 50);
  MA* y = on_diagonal(12, 60, 0, 200);
  MA* z = on_diagonal(30, 40, 0, 300);
  set_list({x, y, z});
  const char* warning = "* Warning : \"main_regroup() : prev_MA undefined\" \n";
  EXPECT_EQ(regroup(), std::string(warning) + warning);
  ASSERT_EQ(list(), std::vector<MA*>{z});
  EXPECT_EQ(f_->ma_last, z);
  // z then takes the grown x. Its end at 40 and x's start at 0 are 40 positions apart, and the
  // overlap is charged like a gap: 300 + 224 - 16 - 40 * 5 = 308.
  EXPECT_EQ(z->score, 308);
  // The left border stays z's own although x started at 0; just the right border moves, to 60.
  EXPECT_EQ(z->left1, 30);
  EXPECT_EQ(z->right2, 60);
  // x's original tuple, which ended at 10, is dropped from the chain, and the one taken over from
  // y shrinks from 48 to 60 - 40 = 20.
  ASSERT_EQ(chain_length(z->tuples), 2);
  EXPECT_EQ(z->tuples->next->pos, 60);
  EXPECT_EQ(z->tuples->next->size, 20);  // trimmed to start where z's tuple ends
  EXPECT_EQ(f_->counters.nb_align_linked, 2);
}

// Many alignments on nearby diagonals: the list stays a valid sub-list of the
// input, joins only raise scores and every absorbed record is accounted for.
// Scores up to 8 per position (above max_abs_score) provoke the odd cases.
TEST_F(Regroup, RandomListsStayConsistent) {
  // A fixed seed makes the run repeatable with the same C library.
  std::srand(7);
  for (int per_position : {5, 8}) {
    SCOPED_TRACE(per_position);
    std::memset(f_, 0, sizeof *f_);
    tree_ = AvlTree{};
    f_->regroup.tree = &tree_;
    std::vector<MA*> input;
    std::vector<int> original;
    for (int group = 0; group < 3; group++) {
      int pos2 = 0;
      for (int i = 0; i < 150; i++) {
        // Steps of 0 to 39 keep the starts in the second sequence in non-decreasing order within a
        // group.
        pos2 += std::rand() % 40;
        int diag = std::rand() % 31 - 15;
        int len = 10 + std::rand() % 50;
        // The offset of 200 keeps left1 positive, since diag stays between -15 and 15.
        int left2 = pos2, left1 = pos2 - diag + 200;
        int mid = len / 2;
        // The second tuple lies up to one diagonal away from the first and starts two positions
        // after it. As len is at least 10, its size is at least 3.
        tuple* t = make_chain({{left2 + mid, left2 - left1, mid},
                               {left2 + len, left2 - left1 + std::rand() % 3 - 1, len - mid - 2}});
        int right2 = left2 + len;
        // Taken from the last tuple's diagonal, so that the right border agrees with the end of
        // the chain.
        int right1 = right2 - t->next->diag;
        // Ranges from len to len * per_position - 1, so the score stays below per_position for
        // each position.
        int score = len + std::rand() % (len * (per_position - 1));
        input.push_back(new_ma(left1, left2, right1, right2, score, t, group));
        original.push_back(score);
      }
    }
    set_list(input);
    testing::internal::CaptureStderr();
    regroupAlignments(f_);
    std::string err = testing::internal::GetCapturedStderr();
    // Scores within max_abs_score per position must not trigger the warnings seen with an absorbed
    // first record.
    if (per_position == 5) {
      EXPECT_EQ(err, "");
    }
    std::vector<MA*> out = list();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(f_->ma_last, out.back());
    // Each join removes exactly one record from the list, so the difference in length must equal
    // the link counter.
    EXPECT_EQ(static_cast<int>(input.size() - out.size()), f_->counters.nb_align_linked);
    size_t j = 0;
    // Walks the input once alongside the output. Since j never goes back, a record that is
    // repeated, reordered or not from the input runs j to the end and fails the assertion.
    for (MA* m : out) {
      while (j < input.size() && input[j] != m) j++;
      ASSERT_LT(j, input.size()) << "record out of order or unknown";
      EXPECT_GE(m->score, original[j]);
      EXPECT_NE(m->tuples, nullptr);
      for (const tuple* t = m->tuples; t; t = t->next) EXPECT_GE(t->size, 0);
      j++;
    }
    // Guards against a run that passes merely because nothing was joined.
    if (per_position == 5) {
      EXPECT_GT(f_->counters.nb_align_linked, 0);
    }
  }
}

// ---------------------------------------------------------------- splice points

TEST(SplicePoint, Cases) {
  // The cap on the gap product is 512 * 1024 = 524288 and is exclusive. From an end at 100, {800,
  // 0, 100} starts at 700 and gives 600 * 600 = 360000, which passes; {1000, 0, 100} gives 800 *
  // 800 = 640000, which does not. In the first case {60, 15, 10} is skipped because it ends at 45
  // in the first sequence, before a1's end at 50.
  struct Case {
    const char* name;
    std::initializer_list<Seg> a, b;
    int ay, bz;  // indexes in the chains, -1: no splice point
  } cases[] = {
      {"b1 ends before a1: first b ending after a1 in both", {{50, 0, 10}},
       {{40, 0, 10}, {60, 15, 10}, {70, 0, 10}}, 0, 2},
      {"b ends before a1 everywhere", {{50, 0, 10}}, {{40, 0, 10}, {45, 0, 5}}, -1, -1},
      {"gap product over the cap", {{100, 0, 10}}, {{1000, 0, 100}}, -1, -1},
      {"gap product under the cap", {{100, 0, 10}}, {{800, 0, 100}}, 0, 0},
      {"gap product 512 x 1024 is the cap", {{100, 0, 10}}, {{1134, 512, 10}}, -1, -1},
      {"gap product 511 x 1024 is below it", {{100, 0, 10}}, {{1134, 513, 10}}, 0, 0},
      {"last touching pair wins", {{10, 0, 10}, {30, 0, 10}}, {{20, 0, 15}, {45, 0, 20}}, 1, 1},
      {"start from the last a before b1", {{10, 0, 5}, {20, 0, 5}}, {{40, 0, 10}}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tuple* a = make_chain(c.a);
    tuple* b = make_chain(c.b);
    MA* p = new_ma(0, 0, 0, 0, 0, a);
    MA* l = new_ma(0, 0, 0, 0, 0, b);
    tuple* ay;
    tuple* bz;
    bool found = find_splice_point(p, l, &ay, &bz);
    EXPECT_EQ(found, c.ay >= 0);
    // Without a splice point ay and bz have no value to compare, so they must not be read.
    if (!found) continue;
    tuple* want_a = a;
    for (int i = 0; i < c.ay; i++) want_a = want_a->next;
    tuple* want_b = b;
    for (int i = 0; i < c.bz; i++) want_b = want_b->next;
    EXPECT_EQ(ay, want_a);
    EXPECT_EQ(bz, want_b);
  }
}

// ---------------------------------------------------------------- tables

QueueCell* cell_with_tables(MA* m = nullptr) {
  QueueCell* c = static_cast<QueueCell*>(std::calloc(1, sizeof(QueueCell)));
  c->ma = m;
  c->customer = static_cast<table_MA*>(std::calloc(1, sizeof(table_MA)));
  c->producer = static_cast<table_MA*>(std::calloc(1, sizeof(table_MA)));
  return c;
}

// Returns the filled slots in order and also checks that the slots from count up to the capacity
// of 4 are null, so removals must clear what they vacate.
std::vector<std::pair<int, QueueCell*>> entries(const table_MA* t) {
  std::vector<std::pair<int, QueueCell*>> out;
  for (int i = 0; i < t->count; i++) out.push_back({t->value[i], t->elem[i]});
  for (int i = t->count; i < 4; i++) EXPECT_EQ(t->elem[i], nullptr);
  return out;
}

TEST(TableMA, OrderedByValueTiesKeepOlderFirst) {
  QueueCell* owner = cell_with_tables();
  QueueCell* c[4];
  for (auto& x : c) x = cell_with_tables();
  int values[4] = {5, 7, 7, 3};
  for (int i = 0; i < 4; i++) EXPECT_EQ(table_MA_insert(owner->customer, c[i], values[i], owner), 1);
  EXPECT_EQ(entries(owner->customer),
            (std::vector<std::pair<int, QueueCell*>>{{7, c[1]}, {7, c[2]}, {5, c[0]}, {3, c[3]}}));
}

TEST(TableMA, FullTableRefusesEqualValueAndEvictsWithReciprocal) {
  QueueCell* owner = cell_with_tables();
  QueueCell* c[5];
  for (auto& x : c) x = cell_with_tables();
  int values[4] = {9, 8, 7, 6};
  for (int i = 0; i < 4; i++) {
    // Files the link in both directions, so that a later eviction has a reciprocal entry to
    // remove.
    table_MA_insert(owner->customer, c[i], values[i], owner);
    table_MA_insert(c[i]->producer, owner, values[i], c[i]);
  }
  // Equal to the smallest value in a full table is not enough: the newcomer is refused and the
  // table stays as it was.
  EXPECT_EQ(table_MA_insert(owner->customer, c[4], 6, owner), 0);
  EXPECT_EQ(owner->customer->count, 4);
  EXPECT_EQ(owner->customer->elem[3], c[3]);

  testing::internal::CaptureStderr();
  // The new 8 goes behind the older 8 and pushes out the last entry, c[3] with 6.
  EXPECT_EQ(table_MA_insert(owner->customer, c[4], 8, owner), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(entries(owner->customer),
            (std::vector<std::pair<int, QueueCell*>>{{9, c[0]}, {8, c[1]}, {8, c[4]}, {7, c[2]}}));
  EXPECT_EQ(c[3]->producer->count, 0);  // the evicted customer forgot its producer

  // Eviction from a producer table removes the owner from the evicted's customers.
  QueueCell* q = cell_with_tables();
  for (int i = 0; i < 4; i++) {
    table_MA_insert(q->producer, c[i], 10 + i, q);
    table_MA_insert(c[i]->customer, q, 10 + i, c[i]);
  }
  EXPECT_EQ(table_MA_insert(q->producer, c[4], 20, q), 1);
  EXPECT_EQ(c[0]->customer->count, 0);  // value 10 was the smallest
  EXPECT_EQ(q->producer->elem[0], c[4]);
}

// The table is neither of owner's own two, and no reciprocal links were filed. Evicting c[3], the
// entry with value 1, therefore finds no partner entry to remove; this is reported, but the
// insertion still succeeds.
TEST(TableMA, ForeignTableWarnsOnEviction) {
  QueueCell* owner = cell_with_tables();
  table_MA foreign = {};
  QueueCell* c[5];
  for (auto& x : c) x = cell_with_tables();
  for (int i = 0; i < 4; i++) table_MA_insert(&foreign, c[i], 4 - i, owner);
  testing::internal::CaptureStderr();
  EXPECT_EQ(table_MA_insert(&foreign, c[4], 9, owner), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "* Warning : \"table_MA_insert() : missing l in concurrent list\" \n");
  EXPECT_EQ(foreign.elem[0], c[4]);
}

// The entries behind the removed one move up together with their values. Deleting an absent cell
// warns and leaves the count alone.
TEST(TableMA, DeleteKeepsValuesAndWarnsWhenMissing) {
  QueueCell* owner = cell_with_tables();
  QueueCell* c[4];
  for (auto& x : c) x = cell_with_tables();
  table_MA_insert(owner->producer, c[0], 30, owner);
  table_MA_insert(owner->producer, c[1], 20, owner);
  table_MA_insert(owner->producer, c[2], 10, owner);
  table_MA_delete(owner->producer, c[0]);
  EXPECT_EQ(entries(owner->producer), (std::vector<std::pair<int, QueueCell*>>{{20, c[1]}, {10, c[2]}}));

  testing::internal::CaptureStderr();
  table_MA_delete(owner->producer, c[3]);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "* Warning : \"table_MA_delete() element not found\" \n");
  EXPECT_EQ(owner->producer->count, 2);
}

// ---------------------------------------------------------------- lists

TEST(CellLists, SortedByRight2NewAfterEqual) {
  QueueCell* head = nullptr;
  QueueCell* tail = nullptr;
  MA* m[5];
  int right2[5] = {50, 10, 50, 30, 5};
  for (int i = 0; i < 5; i++) {
    m[i] = new_ma(0, 0, 0, right2[i], 0, nullptr);
    queue_push_and_sort_MA(&head, &tail, m[i], nullptr);
  }
  std::vector<MA*> order;
  for (QueueCell* c = head; c; c = c->next) order.push_back(c->ma);
  EXPECT_EQ(order, (std::vector<MA*>{m[4], m[1], m[3], m[0], m[2]}));
  EXPECT_EQ(tail->ma, m[2]);

  // Removing the tail and then the head covers both ends, where the head or tail pointer must move
  // as well as the neighbour's link. The returned cell is unlinked but still readable.
  QueueCell* c = queue_extract_MA(&head, &tail, m[2]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ma, m[2]);
  EXPECT_EQ(tail->ma, m[0]);
  EXPECT_EQ(tail->next, nullptr);
  EXPECT_EQ(queue_extract_MA(&head, &tail, m[4])->ma, m[4]);
  EXPECT_EQ(head->prev, nullptr);
  EXPECT_EQ(head->ma, m[1]);

  testing::internal::CaptureStderr();
  EXPECT_EQ(queue_extract_MA(&head, &tail, m[2]), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "* Warning : \"queue_extract_MA() : missing MA in the queue\" \n");
}

// The neighbour passed in may have a smaller or larger key than the new entry, and new_data picks
// the side: 15 goes after 10, while 5 goes before it. Walking both larger and smaller checks that
// the two directions agree.
TEST(CellLists, NewDataPlacesEntryBesideItsNeighbour) {
  DiagEntry a = {}, b = {}, c = {}, d = {};
  auto cell_for = [](int key) {
    QueueCell* q = static_cast<QueueCell*>(std::calloc(1, sizeof(QueueCell)));
    q->ma = new_ma(0, 0, key, 0, 0, nullptr);  // key = right1 - right2
    return q;
  };
  QueueCell* first = new_data(&a, nullptr, cell_for(10));
  EXPECT_EQ(a.key, 10);
  EXPECT_EQ(a.head, first);
  EXPECT_EQ(a.tail, first);
  EXPECT_EQ(first->ma->right1, 10);
  EXPECT_NE(first->customer, nullptr);
  EXPECT_NE(first->producer, nullptr);
  EXPECT_EQ(first->customer->count, 0);
  new_data(&b, &a, cell_for(20));  // after a
  new_data(&c, &a, cell_for(15));  // between a and b
  new_data(&d, &a, cell_for(5));   // before the smallest
  std::vector<int> keys;
  for (DiagEntry* e = &d; e; e = e->larger) keys.push_back(e->key);
  EXPECT_EQ(keys, (std::vector<int>{5, 10, 15, 20}));
  keys.clear();
  for (DiagEntry* e = &b; e; e = e->smaller) keys.push_back(e->key);
  EXPECT_EQ(keys, (std::vector<int>{20, 15, 10, 5}));
}

// ---------------------------------------------------------------- candidate walk

// Queues m and files it under its end diagonal, as each record of a pass is.
QueueCell* pend(Feature* f, MA* m) {
  QueueCell* qc = queue_push_and_sort_MA(&f->regroup.queue_head, &f->regroup.queue_tail, m, nullptr);
  // The lookup must come before the insertion, or the new key would find itself as its own nearest
  // neighbour.
  DiagEntry* nb = avl_nearest(f->regroup.tree, m->right1 - m->right2);
  DiagEntry* e = avl_insert(f->regroup.tree, m->right1 - m->right2);
  // An entry without a head is new: new_data links it to its neighbour and creates the cell's
  // tables. A later record on the same diagonal joins the existing list and needs its tables
  // allocated here. Either way the diagonal cell is returned, because that is where the links are
  // filed.
  if (!e->head) return new_data(e, nb, qc);
  QueueCell* dc = queue_push_and_sort_MA(&e->head, &e->tail, m, qc);
  dc->customer = static_cast<table_MA*>(std::calloc(1, sizeof(table_MA)));
  dc->producer = static_cast<table_MA*>(std::calloc(1, sizeof(table_MA)));
  return dc;
}

// An alignment ending at (right1, right2), one tuple of `size` on its end diagonal.
MA* ending_at(int right1, int right2, int size, int score) {
  return new_ma(right1 - size, right2 - size, right1, right2, score,
                make_chain({{right2, right2 - right1, size}}));
}

// Score 100 with gaps -16/-4 reaches 100 / 4 + 4 = 29 diagonals: the entries
// with keys -30 .. 30 around the start diagonal 0 are visited, nearest first,
// the smaller key first at equal distance.
TEST_F(Regroup, LinkCandidatesWalksNearestFirstWithinReach) {
  MA* above = ending_at(990, 989, 39, 100);   // key +1
  MA* below = ending_at(989, 990, 39, 100);   // key -1
  MA* edge = ending_at(960, 990, 10, 100);    // key -30: visited
  MA* beyond = ending_at(1021, 990, 10, 100); // key 31: out of reach
  MA* under = ending_at(959, 990, 10, 100);   // key -31: out of reach
  MA* n = ending_at(1050, 1050, 50, 100);     // starts on diagonal 0
  QueueCell* cells[5];
  int i = 0;
  for (MA* m : {above, below, edge, beyond, under}) cells[i++] = pend(f_, m);
  QueueCell* dc = pend(f_, n);
  // Gaps of 10 and 11 with a shift of one diagonal: 200 - 16 - 4 - 10 * 5 = 130.
  EXPECT_EQ(join_score(below, n), 130);
  EXPECT_EQ(join_score(above, n), 130);
  linkCandidates(dc, f_);
  EXPECT_EQ(f_->counters.nb_grouping_tests, 4);  // n itself, keys -1, +1, -30
  // At equal values the one found first stays in front, so this order also proves that key -1 was
  // visited before key +1.
  EXPECT_EQ(entries(dc->producer),
            (std::vector<std::pair<int, QueueCell*>>{{130, cells[1]}, {130, cells[0]}}));
  EXPECT_EQ(entries(cells[1]->customer), (std::vector<std::pair<int, QueueCell*>>{{130, dc}}));
  EXPECT_EQ(cells[2]->customer->count, 0);  // join 14 beats neither score
}

// The border distance bound 131072 / (2 delta + 1) is strict in each sequence;
// the bound on the tuple gap times (diagonal shift + 2 delta + 1) is not.
TEST_F(Regroup, PairTestBounds) {
  // Joins then score 200 - 16 - 4 * shift, at least 180 against 100, so just the distance bounds
  // decide.
  max_abs_score = 0;  // long gaps cost nothing but the diagonal shift
  struct {
    int delta, gap1, gap2;  // from m's end to n's start in each sequence
    bool tuples_overlap;    // n's first tuple reaches back over m's last one
    bool linked;
  } cases[] = {
      {3, 18723, 18723, false, true},  {3, 18724, 18724, false, false},
      {3, 18723, 18724, true, false},  {3, 18724, 18723, true, false},
      {3, 18723, 18722, true, true},   {0, 65536, 65537, false, true},
      {0, 65537, 65538, false, false},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << "delta " << c.delta << " gaps " << c.gap1 << "," << c.gap2);
    std::memset(f_, 0, sizeof *f_);
    tree_ = AvlTree{};
    f_->regroup.tree = &tree_;
    delta = c.delta;
    MA* m = ending_at(100, 100, 100, 100);
    int left1 = 100 + c.gap1, left2 = 100 + c.gap2;
    tuple* first = c.tuples_overlap ? make_chain({{150, 0, 100}})
                                    : make_chain({{left2 + 50, left2 - left1, 50}});
    MA* n = new_ma(left1, left2, left1 + 50, left2 + 50, 100, first);
    QueueCell* mc = pend(f_, m);
    QueueCell* dc = pend(f_, n);
    linkCandidates(dc, f_);
    EXPECT_EQ(dc->producer->count, c.linked ? 1 : 0);
    EXPECT_EQ(mc->customer->count, c.linked ? 1 : 0);
  }
}

}  // namespace
