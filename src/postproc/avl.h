// Height-balanced search tree with integer keys and a recorded search path.
// Regrouping keys it by end diagonal; the payload of a node is a DiagEntry.
// Operations hand out pointers to payloads, which stay valid until their own
// node is deleted (rotations relink nodes, they never move payloads).
#pragma once

#include <cstdint>

struct QueueCell;  // regrouping's queue and diagonal cells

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

// Empties the header (root none, path cleared, found none); frees nothing.
void avl_reset(AvlTree* tree);

// A node with balance 0, no children and a cleared payload.
AvlNode* new_avl_node();

// Finds the node with `key` or attaches a new one. A new payload has an empty
// list and its key is not set: the caller stores the key in it.
DiagEntry* avl_insert(AvlTree* tree, int key);

// Exact search recording its path and the found node for avl_delete.
DiagEntry* avl_find_path(AvlTree* tree, int key);

// Removes the node found by the preceding avl_find_path.
void avl_delete(AvlTree* tree);

// The payload with `key`, else the greatest smaller key, else the smallest
// larger key; none for an empty tree.
DiagEntry* avl_nearest(AvlTree* tree, int key);
