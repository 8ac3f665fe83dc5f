#include "postproc/avl.h"

#include <cstdlib>
#include <cstring>

#include "core/fatal.h"

namespace {

AvlNode*& child(AvlNode* node, int dir) { return dir ? node->right : node->left; }

// Hangs `node` where `parent`'s child `dir` was; a parent of none is the header.
void hang(AvlTree* tree, AvlNode* parent, int dir, AvlNode* node) {
  if (parent)
    child(parent, dir) = node;
  else
    tree->root = node;
}

// Double rotation around y whose child x (on side `dir`) leans the other way;
// returns the new subtree root w with the balances distributed by w's balance.
AvlNode* rotate_double(AvlNode* y, AvlNode* x, int dir) {
  int sign = dir ? 1 : -1;
  AvlNode* w = child(x, !dir);
  child(x, !dir) = child(w, dir);
  child(w, dir) = x;
  child(y, dir) = child(w, !dir);
  child(w, !dir) = y;
  if (w->balance == sign) {
    x->balance = 0;
    y->balance = static_cast<int8_t>(-sign);
  } else if (w->balance == 0) {
    x->balance = y->balance = 0;
  } else {
    x->balance = static_cast<int8_t>(sign);
    y->balance = 0;
  }
  w->balance = 0;
  return w;
}

// Single rotation around y whose child x is on side `dir`; returns x.
AvlNode* rotate_single(AvlNode* y, AvlNode* x, int dir) {
  child(y, dir) = child(x, !dir);
  child(x, !dir) = y;
  return x;
}

void path_too_long_on_insert() {
  fatal(EXIT_ERROR,
        "* Error : \"maximal avl tree heigh exceeded, (try with -w 0 parameter)\\n\" \n");
}

void path_too_long_on_search() {
  fatal(EXIT_ERROR, "* Error : \"maximal avltree heigh exceeded, (try with -w 0 parameter)\" \n");
}

}  // namespace

void avl_reset(AvlTree* tree) { std::memset(tree, 0, sizeof *tree); }

AvlNode* new_avl_node() {
  AvlNode* n = static_cast<AvlNode*>(std::calloc(1, sizeof(AvlNode)));
  if (!n) allocation_error("n", "\"new_avl_node\"()");
  return n;
}

DiagEntry* avl_insert(AvlTree* tree, int key) {
  tree->path_length = 0;
  tree->path[0] = nullptr;
  if (!tree->root) {
    tree->root = new_avl_node();
    return &tree->root->payload;
  }
  // y: deepest unbalanced node met (the root when none), z its parent.
  // directions[0 .. k-1] are the steps taken from y downwards.
  AvlNode* z = nullptr;
  AvlNode* y = tree->root;
  AvlNode* q = nullptr;
  int dir = 0;
  int k = 0;
  for (AvlNode* p = tree->root; p; q = p, p = child(p, dir)) {
    if (key == p->payload.key) return &p->payload;
    if (p->balance != 0) {
      z = q;
      y = p;
      k = 0;
    }
    if (k >= AVL_MAX_PATH - 1) path_too_long_on_insert();
    dir = key > p->payload.key;
    tree->directions[k++] = static_cast<unsigned char>(dir);
  }
  AvlNode* n = new_avl_node();
  child(q, dir) = n;

  k = 0;
  for (AvlNode* p = y; p != n; p = child(p, tree->directions[k++]))
    p->balance = static_cast<int8_t>(p->balance + (tree->directions[k] ? 1 : -1));

  if (y->balance != 2 && y->balance != -2) return &n->payload;
  int side = y->balance > 0;
  int sign = side ? 1 : -1;
  AvlNode* x = child(y, side);
  AvlNode* w;
  if (x->balance == sign) {
    w = rotate_single(y, x, side);
    x->balance = y->balance = 0;
  } else {
    w = rotate_double(y, x, side);
  }
  hang(tree, z, z && z->right == y, w);
  return &n->payload;
}

DiagEntry* avl_find_path(AvlTree* tree, int key) {
  tree->path[0] = nullptr;
  tree->directions[0] = 0;
  tree->path_length = 1;
  tree->found = nullptr;
  for (AvlNode* p = tree->root; p;) {
    if (key == p->payload.key) {
      tree->found = p;
      return &p->payload;
    }
    if (tree->path_length >= AVL_MAX_PATH - 1) path_too_long_on_search();
    int dir = p->payload.key < key;
    tree->path[tree->path_length] = p;
    tree->directions[tree->path_length] = static_cast<unsigned char>(dir);
    tree->path_length++;
    p = child(p, dir);
  }
  return nullptr;
}

namespace {

// Takes the found node n out of its place; the path then ends with the node
// below which the height may have shrunk.
void unlink_found(AvlTree* tree, AvlNode* n) {
  int& k = tree->path_length;
  AvlNode* parent = tree->path[k - 1];
  int pdir = tree->directions[k - 1];
  AvlNode* r = n->right;
  if (!r) {
    hang(tree, parent, pdir, n->left);
    return;
  }
  if (!r->left) {
    r->left = n->left;
    r->balance = n->balance;
    hang(tree, parent, pdir, r);
    tree->path[k] = r;
    tree->directions[k] = 1;
    k++;
    return;
  }
  int j = k++;  // n's place, filled by its successor s below
  AvlNode* s;
  for (;;) {
    if (k >= AVL_MAX_PATH - 1) path_too_long_on_search();
    tree->path[k] = r;
    tree->directions[k] = 0;
    k++;
    s = r->left;
    if (!s->left) break;
    r = s;
  }
  s->left = n->left;
  r->left = s->right;
  s->right = n->right;
  s->balance = n->balance;
  hang(tree, parent, pdir, s);
  tree->path[j] = s;
  tree->directions[j] = 1;
}

}  // namespace

void avl_delete(AvlTree* tree) {
  AvlNode* n = tree->found;
  if (!n) return;
  unlink_found(tree, n);
  std::memset(n, 0, sizeof *n);
  std::free(n);
  tree->found = nullptr;

  // Walk back up: the side recorded in directions[k] lost one level of height.
  for (int k = tree->path_length - 1; k > 0; k--) {
    AvlNode* y = tree->path[k];
    int removed = tree->directions[k];
    int sign = removed ? -1 : 1;  // balance change of y
    y->balance = static_cast<int8_t>(y->balance + sign);
    if (y->balance == sign) break;  // was 0: height unchanged
    if (y->balance == 0) continue;  // height shrank by one
    int side = !removed;            // the heavier side
    AvlNode* x = child(y, side);
    AvlNode* w;
    bool height_kept = false;
    if (x->balance == -sign) {
      w = rotate_double(y, x, side);
    } else {
      w = rotate_single(y, x, side);
      if (x->balance == 0) {
        x->balance = static_cast<int8_t>(-sign);
        y->balance = static_cast<int8_t>(sign);
        height_kept = true;
      } else {
        x->balance = y->balance = 0;
      }
    }
    hang(tree, tree->path[k - 1], tree->directions[k - 1], w);
    if (height_kept) break;
  }
}

DiagEntry* avl_nearest(AvlTree* tree, int key) {
  AvlNode* went_right = nullptr;  // greatest smaller key so far
  AvlNode* went_left = nullptr;   // smallest larger key so far
  for (AvlNode* p = tree->root; p;) {
    if (key == p->payload.key) return &p->payload;
    if (p->payload.key < key) {
      went_right = p;
      p = p->right;
    } else {
      went_left = p;
      p = p->left;
    }
  }
  if (went_right) return &went_right->payload;
  if (went_left) return &went_left->payload;
  return nullptr;
}
