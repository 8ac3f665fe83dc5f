// Height-balanced search tree with integer keys and a recorded search path.
// Regrouping keys it by end diagonal; the payload of a node is a DiagEntry.
// Operations hand out pointers to payloads, which stay valid until their own
// node is deleted (rotations relink nodes, they never move payloads).
#pragma once

#include "assembly/ma.h"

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
