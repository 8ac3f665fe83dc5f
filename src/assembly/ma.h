// Alignment records (MA) and the AVL tree used by regrouping.
#pragma once

#include <cstdint>

struct tuple;
struct TupleList;
struct Feature;
struct QueueCell;  // regrouping's queue and diagonal cells

struct MA {
  MA* next;
  tuple* tuples;  // diagonals free of diag_shift
  int left1;
  int left2;
  int right1;
  int right2;
  int score;
  float entropy;
  float mutual_info;
  int mismatch_codon1[3];
  int transitions;
  int transversions;
  int gap_columns;
  int gap_bases1;
  int gap_bases2;
  int gap_opens1;
  int gap_opens2;
  int mismatch_codon2[3];
  int chunk1;
  int chunk2;
  int8_t reverse;
};

// Payload of a tree node: one diagonal entry of regrouping.
struct DiagEntry {
  int key;
  QueueCell* head;  // the entry's list of diagonal cells
  QueueCell* tail;
  DiagEntry* smaller;  // entry with the next smaller key, or none
  DiagEntry* larger;   // entry with the next larger key, or none
};

struct AvlNode {
  int8_t balance;  // height(right) - height(left)
  AvlNode* left;
  AvlNode* right;
  DiagEntry payload;
};

constexpr int AVL_MAX_PATH = 256;

struct AvlTree {
  AvlNode* root;
  int path_length;
  AvlNode* path[AVL_MAX_PATH];
  unsigned char directions[AVL_MAX_PATH];
  AvlNode* found;
};
