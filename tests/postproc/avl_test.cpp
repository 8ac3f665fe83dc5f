#include "postproc/avl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Height of the subtree; checks balances and key order on the way.
int check(const AvlNode* n, long lo, long hi, int* count) {
  if (!n) return 0;
  EXPECT_GT(n->payload.key, lo);
  EXPECT_LT(n->payload.key, hi);
  int hl = check(n->left, lo, n->payload.key, count);
  int hr = check(n->right, n->payload.key, hi, count);
  EXPECT_EQ(n->balance, hr - hl) << "key " << n->payload.key;
  EXPECT_LE(std::abs(hr - hl), 1);
  ++*count;
  return 1 + std::max(hl, hr);
}

void expect_valid(const AvlTree& t, size_t size) {
  int count = 0;
  check(t.root, -2147483649L, 2147483648L, &count);
  EXPECT_EQ(static_cast<size_t>(count), size);
}

DiagEntry* insert_key(AvlTree* t, int key) {
  DiagEntry* e = avl_insert(t, key);
  if (!e->head) e->key = key;  // a new payload: the caller names it
  return e;
}

void delete_key(AvlTree* t, int key) {
  ASSERT_NE(avl_find_path(t, key), nullptr) << key;
  avl_delete(t);
  EXPECT_EQ(t->found, nullptr);
}

TEST(AvlTree, EmptyTree) {
  AvlTree t;
  avl_reset(&t);
  EXPECT_EQ(avl_nearest(&t, 5), nullptr);
  EXPECT_EQ(avl_find_path(&t, 5), nullptr);
}

TEST(AvlTree, InsertExistingKeyReturnsSamePayload) {
  AvlTree t;
  avl_reset(&t);
  DiagEntry* a = insert_key(&t, 10);
  QueueCell* marker = reinterpret_cast<QueueCell*>(&t);
  a->head = a->tail = marker;  // an entry in use
  insert_key(&t, 5);
  insert_key(&t, 20);
  DiagEntry* again = avl_insert(&t, 10);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->head, marker);
  expect_valid(t, 3);
}

TEST(AvlTree, NearestBelowAboveBetween) {
  AvlTree t;
  avl_reset(&t);
  for (int k : {10, 20, 30, 40, 50}) insert_key(&t, k);
  struct {
    int key;
    int expected;
  } cases[] = {{-100, 10}, {9, 10}, {10, 10}, {25, 20}, {49, 40}, {50, 50}, {51, 50}, {1000, 50}};
  for (auto c : cases) {
    DiagEntry* e = avl_nearest(&t, c.key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, c.expected) << "nearest to " << c.key;
  }
}

TEST(AvlTree, DeleteRootOfOneNodeTree) {
  AvlTree t;
  avl_reset(&t);
  insert_key(&t, 7);
  delete_key(&t, 7);
  EXPECT_EQ(t.root, nullptr);
  EXPECT_EQ(avl_nearest(&t, 7), nullptr);
}

TEST(AvlTree, FindPathRecordsAncestors) {
  AvlTree t;
  avl_reset(&t);
  for (int k : {20, 10, 30, 5}) insert_key(&t, k);
  ASSERT_NE(avl_find_path(&t, 5), nullptr);
  // Header entry, then 20 (went left) and 10 (went left); 5 itself is not pushed.
  ASSERT_EQ(t.path_length, 3);
  EXPECT_EQ(t.path[0], nullptr);
  EXPECT_EQ(t.path[1]->payload.key, 20);
  EXPECT_EQ(t.directions[1], 0);
  EXPECT_EQ(t.path[2]->payload.key, 10);
  EXPECT_EQ(t.directions[2], 0);
  EXPECT_EQ(t.found->payload.key, 5);
  EXPECT_EQ(avl_find_path(&t, 31), nullptr);
  EXPECT_EQ(t.found, nullptr);
}

// Sorted runs exercise every rotation on insertion; random deletions hit the
// three ways of replacing a node and the rotations on the way back up.
TEST(AvlTree, RandomInsertDeleteKeepsBalanceAndPayloads) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 4; round++) {
    AvlTree t;
    avl_reset(&t);
    std::set<int> keys;
    std::vector<std::pair<int, DiagEntry*>> payloads;
    for (int i = 0; i < 600; i++) {
      int k = round == 0 ? i : round == 1 ? -i : static_cast<int>(rng() % 2000) - 1000;
      DiagEntry* e = insert_key(&t, k);
      if (keys.insert(k).second) payloads.push_back({k, e});
    }
    expect_valid(t, keys.size());
    std::shuffle(payloads.begin(), payloads.end(), rng);
    for (size_t i = 0; i < payloads.size(); i++) {
      int k = payloads[i].first;
      if (i % 2 == 0) {
        delete_key(&t, k);
        keys.erase(k);
      } else {
        // Payloads of surviving nodes never move.
        EXPECT_EQ(avl_find_path(&t, k), payloads[i].second);
      }
      if (i % 50 == 0) expect_valid(t, keys.size());
    }
    expect_valid(t, keys.size());
    for (int probe = -1100; probe <= 1100; probe += 37) {
      auto above = keys.lower_bound(probe);
      int expected = (above != keys.end() && *above == probe) ? probe
                     : above != keys.begin()                  ? *std::prev(above)
                                                              : *above;
      EXPECT_EQ(avl_nearest(&t, probe)->key, expected);
    }
  }
}

// A degenerate chain of `length` nodes with balance 0, keys 0, 1, 2, ...
// going right: no real AVL tree gets this deep, but the path limits must hold.
void make_chain(AvlTree* t, int length) {
  avl_reset(t);
  AvlNode** link = &t->root;
  for (int k = 0; k < length; k++) {
    AvlNode* n = new_avl_node();
    n->payload.key = k;
    *link = n;
    link = &n->right;
  }
}

// What the process wrote to standard error before it ended with status 1.
template <typename F>
std::string error_of(F f) {
  std::string path = testing::TempDir() + "avl_error.txt";
  EXPECT_EXIT(
      {
        std::freopen(path.c_str(), "w", stderr);
        f();
      },
      testing::ExitedWithCode(1), "");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AvlTreeDeathTest, PathLimits) {
  AvlTree t;
  make_chain(&t, 300);
  // 254 nodes fit on the search path after the header entry.
  EXPECT_NE(avl_find_path(&t, 253), nullptr);
  EXPECT_EQ(t.path_length, 254);
  DiagEntry* deepest = avl_find_path(&t, 254);
  EXPECT_EQ(t.path_length, 255);
  EXPECT_EQ(deepest, &t.path[254]->right->payload);
  EXPECT_EQ(error_of([&] { avl_find_path(&t, 255); }),
            "* Error : \"maximal avltree heigh exceeded, (try with -w 0 parameter)\" \n");
  // Below a balanced root the insertion records one direction per node: 255 fit.
  make_chain(&t, 255);
  EXPECT_NE(avl_insert(&t, 1000), nullptr);
  EXPECT_EQ(t.root->balance, 1);
  make_chain(&t, 256);
  EXPECT_EQ(error_of([&] { avl_insert(&t, 1000); }),
            "* Error : \"maximal avl tree heigh exceeded, (try with -w 0 parameter)\\n\" \n");
}

}  // namespace
