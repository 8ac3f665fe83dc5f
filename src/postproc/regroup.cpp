#include "postproc/regroup_internal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "postproc/avl.h"
#include "core/fatal.h"
#include "core/feature.h"
#include "core/config.h"
#include "core/tuple.h"
#include "sequence/sequence_data.h"

namespace {

constexpr int TABLE_SIZE = 4;
constexpr int PAIR_LIMIT = 131072;    // bound of the pair distance tests
constexpr int64_t SPLICE_CAP = 524288;  // splice cost beyond which a pair is no candidate

void warn(const char* text) { std::fprintf(stderr, "* Warning : \"%s\" \n", text); }

void warn_tree_search() { warn("tree_q_delete() searched element not found : data empty"); }
void warn_missing_left() { warn("window_deleter : missing list_MA_left in T "); }

int key_of(const MA* m) { return m->right1 - m->right2; }

int end1(const tuple* t) { return t->pos - t->diag; }
int end2(const tuple* t) { return t->pos; }
int start1(const tuple* t) { return t->pos - t->diag - t->size; }
int start2(const tuple* t) { return t->pos - t->size; }

tuple* last_tuple(tuple* t) {
  while (t && t->next) t = t->next;
  return t;
}

table_MA* new_table(const char* variable, const char* function) {
  table_MA* t = static_cast<table_MA*>(std::calloc(1, sizeof(table_MA)));
  if (!t) allocation_error(variable, function);
  return t;
}

// Takes entry e out of the doubly linked list of entries in key order.
void unlink_entry(DiagEntry* e) {
  if (e->smaller) e->smaller->larger = e->larger;
  if (e->larger) e->larger->smaller = e->smaller;
  e->smaller = e->larger = nullptr;
}

// Takes m's diagonal cell out of the entry found by the preceding
// avl_find_path; an emptied entry leaves the key list and the tree.
QueueCell* take_from_entry(AvlTree* tree, DiagEntry* e, MA* m) {
  QueueCell* cell = queue_extract_MA(&e->head, &e->tail, m);
  if (!e->head) {
    unlink_entry(e);
    avl_delete(tree);
  }
  return cell;
}

QueueCell* pop_head(QueueCell** head, QueueCell** tail) {
  QueueCell* h = *head;
  if (!h) return nullptr;
  *head = h->next;
  if (*head)
    (*head)->prev = nullptr;
  else
    *tail = nullptr;
  h->next = h->prev = nullptr;
  return h;
}

void free_cell(QueueCell* c) {
  std::free(c->customer);
  std::free(c->producer);
  std::free(c);
}

// Removes `cell` from table T without a warning when it is not there.
void table_remove_quietly(table_MA* T, QueueCell* cell) {
  for (int i = 0; i < T->count; i++)
    if (T->elem[i] == cell) {
      table_MA_delete(T, cell);
      return;
    }
}

// Before a finalised diagonal cell is freed, no table of a pending cell may
// keep pointing at it.
void detach_cell(QueueCell* c) {
  for (int i = 0; i < c->producer->count; i++)
    table_remove_quietly(c->producer->elem[i]->customer, c);
  for (int i = 0; i < c->customer->count; i++)
    table_remove_quietly(c->customer->elem[i]->producer, c);
}

// Replaces `from` by `to` in T, keeping the value.
void table_repoint(table_MA* T, QueueCell* from, QueueCell* to) {
  for (int i = 0; i < T->count; i++)
    if (T->elem[i] == from) T->elem[i] = to;
}

// Inserts m into the queue and into the tree; returns its new diagonal cell.
// Fresh cells of an existing entry get their tables named after `function`.
QueueCell* insert_pending(MA* m, Feature* f, bool tables, const char* function) {
  QueueCell* qc = queue_push_and_sort_MA(&f->regroup.queue_head, &f->regroup.queue_tail, m, nullptr);
  DiagEntry* nb = avl_nearest(f->regroup.tree, key_of(m));
  DiagEntry* e = avl_insert(f->regroup.tree, key_of(m));
  if (!e->head) return new_data(e, nb, qc);
  QueueCell* dc = queue_push_and_sort_MA(&e->head, &e->tail, m, qc);
  if (tables) {
    dc->customer = new_table("l->customer", function);
    dc->producer = new_table("l->producer", function);
  }
  return dc;
}

}  // namespace

// ---------------------------------------------------------------- tables

int table_MA_insert(table_MA* T, QueueCell* cell, int value, QueueCell* owner) {
  int i;
  if (T->count < TABLE_SIZE) {
    i = T->count++;
  } else {
    if (T->value[TABLE_SIZE - 1] >= value) return 0;
    i = TABLE_SIZE - 1;
    QueueCell* y = T->elem[i];
    if (T == owner->producer)
      table_MA_delete(y->customer, owner);
    else if (T == owner->customer)
      table_MA_delete(y->producer, owner);
    else
      warn("table_MA_insert() : missing l in concurrent list");
  }
  T->value[i] = value;
  T->elem[i] = cell;
  // Move the new pair up past smaller values; ties keep the older entry first.
  for (; i > 0 && T->value[i - 1] < T->value[i]; i--) {
    int v = T->value[i - 1];
    QueueCell* c = T->elem[i - 1];
    T->value[i - 1] = T->value[i];
    T->elem[i - 1] = T->elem[i];
    T->value[i] = v;
    T->elem[i] = c;
  }
  return 1;
}

void table_MA_delete(table_MA* T, QueueCell* cell) {
  int i = 0;
  while (i < T->count && T->elem[i] != cell) i++;
  if (i == T->count) {
    warn("table_MA_delete() element not found");
    return;
  }
  for (; i + 1 < T->count; i++) {
    T->value[i] = T->value[i + 1];
    T->elem[i] = T->elem[i + 1];
  }
  T->elem[T->count - 1] = nullptr;
  T->count--;
}

// ---------------------------------------------------------------- lists

QueueCell* queue_push_and_sort_MA(QueueCell** head, QueueCell** tail, MA* m, QueueCell* link) {
  QueueCell* c = static_cast<QueueCell*>(std::calloc(1, sizeof(QueueCell)));
  if (!c) allocation_error("new_list_MA", "\"queue_push_and_sort_MA\"()");
  c->ma = m;
  c->link = link;
  QueueCell* after = *tail;
  while (after && after->ma->right2 > m->right2) after = after->prev;
  c->prev = after;
  c->next = after ? after->next : *head;
  if (after)
    after->next = c;
  else
    *head = c;
  if (c->next)
    c->next->prev = c;
  else
    *tail = c;
  return c;
}

QueueCell* queue_extract_MA(QueueCell** head, QueueCell** tail, MA* m) {
  QueueCell* c = *head;
  while (c && c->ma != m) c = c->next;
  if (!c) {
    warn("queue_extract_MA() : missing MA in the queue");
    return nullptr;
  }
  if (c->prev)
    c->prev->next = c->next;
  else
    *head = c->next;
  if (c->next)
    c->next->prev = c->prev;
  else
    *tail = c->prev;
  c->next = c->prev = nullptr;
  return c;
}

QueueCell* new_data(DiagEntry* e, DiagEntry* nb, QueueCell* qc) {
  QueueCell* first = static_cast<QueueCell*>(std::calloc(1, sizeof(QueueCell)));
  if (!first) allocation_error("first", "\"new_data()\"()");
  first->ma = qc->ma;
  first->link = qc;
  first->customer = new_table("first->customer", "\"new_data()\"()");
  first->producer = new_table("first->producer", "\"new_data()\"()");
  e->key = key_of(qc->ma);
  e->head = e->tail = first;
  e->smaller = e->larger = nullptr;
  if (!nb) return first;
  if (e->key < nb->key) {
    e->larger = nb;
    nb->smaller = e;
  } else {
    e->smaller = nb;
    e->larger = nb->larger;
    if (nb->larger) nb->larger->smaller = e;
    nb->larger = e;
  }
  return first;
}

// ---------------------------------------------------------------- linking

int join_score(const MA* m, const MA* n) {
  int64_t g2 = static_cast<int64_t>(n->left2) - m->right2;
  int64_t g1 = static_cast<int64_t>(n->left1) - m->right1;
  int64_t shorter = g1 < g2 ? g1 : g2;
  int64_t v = static_cast<int64_t>(m->score) + n->score + Parameters.gap_open -
              std::llabs(shorter * max_abs_score) +
              std::llabs(g1 - g2) * Parameters.gap_extend;
  return static_cast<int>(v);
}

namespace {

// Links m (cell c, candidate producer) and n (cell dc, candidate customer)
// when they are close enough and the join beats both scores.
void pair_test(QueueCell* c, QueueCell* dc) {
  const MA* m = c->ma;
  const MA* n = dc->ma;
  int64_t e = 2 * static_cast<int64_t>(delta) + 1;
  int64_t bound = PAIR_LIMIT / e;
  if (std::llabs(static_cast<int64_t>(n->left2) - m->right2) >= bound) return;
  if (std::llabs(static_cast<int64_t>(n->left1) - m->right1) >= bound) return;
  const tuple* f = n->tuples;
  const tuple* t = last_tuple(m->tuples);
  if (f && t) {
    int64_t gap1 = static_cast<int64_t>(start1(f)) - end1(t);
    int64_t gap2 = static_cast<int64_t>(start2(f)) - end2(t);
    int64_t gap = gap1 < gap2 ? gap1 : gap2;
    int64_t shift = std::llabs(static_cast<int64_t>(f->diag) - t->diag);
    if (gap > 0 && (shift + e) * gap > PAIR_LIMIT) return;
  }
  int v = join_score(m, n);
  if (v <= m->score || v <= n->score) return;
  if (table_MA_insert(c->customer, dc, v, c) == 1 && table_MA_insert(dc->producer, c, v, dc) == 0)
    table_MA_delete(c->customer, dc);
}

}  // namespace

void linkCandidates(QueueCell* dc, Feature* f) {
  MA* n = dc->ma;
  DiagEntry* own = avl_nearest(f->regroup.tree, key_of(n));
  if (!own) return;
  // Diagonals reachable with n's own score; unbounded without extension cost.
  int64_t lo = INT64_MIN;
  int64_t hi = INT64_MAX;
  int64_t d0 = static_cast<int64_t>(n->left1) - n->left2;
  if (Parameters.gap_extend != 0) {
    int64_t reach = n->score / (-Parameters.gap_extend) + Parameters.gap_open / Parameters.gap_extend;
    lo = d0 - reach - 1;
    hi = d0 + reach + 1;
  }
  DiagEntry* L = own;
  DiagEntry* R = own->larger;
  DiagEntry* visit = own;
  for (;;) {
    // Largest right2 first.
    for (QueueCell* c = visit->tail; c; c = c->prev) {
      if (c->ma != n) pair_test(c, dc);
      f->counters.nb_grouping_tests++;
    }
    if (visit == L)
      L = L->smaller;
    else
      R = R->larger;
    if (L && L->key < lo) L = nullptr;
    if (R && R->key > hi) R = nullptr;
    if (!L && !R) return;
    visit = (L && (!R || d0 - L->key <= R->key - d0)) ? L : R;
  }
}

// ---------------------------------------------------------------- splicing

bool find_splice_point(const MA* p, const MA* l, tuple** ay, tuple** bz) {
  tuple* A1 = p->tuples;
  tuple* B1 = l->tuples;
  *ay = *bz = nullptr;
  if (!A1 || !B1) return false;
  if (end1(B1) < end1(A1) || end2(B1) < end2(A1)) {
    for (tuple* z = B1; z; z = z->next)
      if (end1(z) >= end1(A1) && end2(z) >= end2(A1)) {
        *ay = A1;
        *bz = z;
        return true;
      }
    return false;
  }
  tuple* Ax = A1;
  while (Ax->next && end1(Ax->next) <= end1(B1) && end2(Ax->next) <= end2(B1)) Ax = Ax->next;

  int64_t cost = SPLICE_CAP;
  int64_t h1 = end1(B1) - end1(Ax);
  int64_t h2 = end2(B1) - end2(Ax);
  if (h1 >= 0 && h2 >= 0) {
    *ay = Ax;
    *bz = B1;
    cost = 0;
    if (h1 - B1->size > 0 && h2 - B1->size > 0) {
      cost = (h1 - B1->size) * (h2 - B1->size);
      if (cost >= SPLICE_CAP) {
        *ay = *bz = nullptr;
        cost = SPLICE_CAP;
      }
    }
  }
  // z only moves forward along l's chain.
  tuple* z = B1;
  for (tuple* Ay = Ax; Ay; Ay = Ay->next) {
    while (z && (end1(z) < end1(Ay) || end2(z) < end2(Ay))) z = z->next;
    if (!z) break;
    h1 = end1(z) - end1(Ay);
    h2 = end2(z) - end2(Ay);
    if (h1 - z->size <= 0 || h2 - z->size <= 0) {
      *ay = Ay;
      *bz = z;
      cost = 0;
    } else if ((h1 - z->size) * (h2 - z->size) < cost) {
      *ay = Ay;
      *bz = z;
      cost = (h1 - z->size) * (h2 - z->size);
    }
  }
  return *ay != nullptr;
}

namespace {

// Absorbs l (diagonal cell g, the best customer of pc) into p = pc->ma at the
// splice point (Ay, Bz), then re-inserts the grown p and relinks its partners.
void join_into(QueueCell* pc, QueueCell* g, tuple* Ay, tuple* Bz, Feature* f) {
  MA* p = pc->ma;
  MA* l = g->ma;
  int j = join_score(p, l);

  // Bz loses its start until it begins after Ay in both sequences.
  while (start1(Bz) < end1(Ay) || start2(Bz) < end2(Ay)) Bz->size--;
  Ay->next = Bz;
  f->counters.nb_align_linked++;

  QueueCell* J = nullptr;
  DiagEntry* e = avl_find_path(f->regroup.tree, key_of(l));
  if (e)
    J = take_from_entry(f->regroup.tree, e, l);
  else
    warn_tree_search();
  if (!J) J = g;
  QueueCell* lq = queue_extract_MA(&f->regroup.queue_head, &f->regroup.queue_tail, l);
  if (lq) {
    if (lq->customer) warn("window_deleter : list_MA_pac->customer is not empty");
    if (lq->producer) warn("window_deleter : list_MA_pac->customer is not empty");
    free_cell(lq);
  }

  l->tuples = nullptr;
  p->score = j;
  p->right1 = l->right1;
  p->right2 = l->right2;

  for (int i = 1; i < pc->customer->count; i++) table_MA_delete(pc->customer->elem[i]->producer, pc);
  for (int i = 1; i < J->producer->count; i++) table_MA_delete(J->producer->elem[i]->customer, J);
  std::free(pc->customer);
  std::free(J->producer);

  QueueCell* P = insert_pending(p, f, false, "");
  std::free(P->customer);
  std::free(P->producer);
  P->customer = J->customer;
  P->producer = pc->producer;
  // The grown alignment is neither its own customer nor its own producer.
  table_remove_quietly(P->customer, pc);
  table_remove_quietly(P->producer, J);
  // p's remaining producers now see the grown alignment's cell.
  for (int i = 0; i < P->producer->count; i++) table_repoint(P->producer->elem[i]->customer, pc, P);

  for (int i = 0; i < P->customer->count; i++) {
    QueueCell* x = P->customer->elem[i];
    table_MA_delete(x->producer, J);
    table_MA_insert(x->producer, P, p->score, x);
  }
  linkCandidates(P, f);
  std::free(pc);
  std::free(J);
}

// Tries p's customers from the best on; returns true when one was absorbed.
bool finalise(QueueCell* pc, Feature* f) {
  while (pc->customer->count > 0) {
    QueueCell* g = pc->customer->elem[0];
    if (g->producer->elem[0] != pc) {
      // The best customer prefers another producer: p gives up.
      for (int i = 0; i < pc->customer->count; i++) table_MA_delete(pc->customer->elem[i]->producer, pc);
      return false;
    }
    tuple* Ay;
    tuple* Bz;
    if (!find_splice_point(pc->ma, g->ma, &Ay, &Bz)) {
      table_MA_delete(pc->customer, g);
      table_MA_delete(g->producer, pc);
      continue;
    }
    join_into(pc, g, Ay, Bz, f);
    return true;
  }
  return false;
}

}  // namespace

void window_deleter(int limit, Feature* f) {
  AvlTree* tree = f->regroup.tree;
  for (;;) {
    QueueCell* h = f->regroup.queue_head;
    if (!h || h->ma->right2 >= limit) return;
    MA* p = h->ma;
    DiagEntry* e = avl_find_path(tree, key_of(p));
    if (!e) {
      warn_tree_search();
      std::free(pop_head(&f->regroup.queue_head, &f->regroup.queue_tail));
      warn_missing_left();
      continue;
    }
    QueueCell* pc = take_from_entry(tree, e, p);
    std::free(pop_head(&f->regroup.queue_head, &f->regroup.queue_tail));
    if (!pc) {
      warn_missing_left();
      continue;
    }
    if (finalise(pc, f)) continue;
    detach_cell(pc);
    free_cell(pc);
  }
}

void clear_tree(Feature* f) {
  AvlTree* tree = f->regroup.tree;
  while (tree->root) {
    DiagEntry* root = &tree->root->payload;
    QueueCell* c = root->head;
    if (!c) {  // an entry without cells only leaves the tree
      avl_find_path(tree, root->key);
      unlink_entry(root);
      avl_delete(tree);
      continue;
    }
    MA* m = c->ma;
    QueueCell* qc = queue_extract_MA(&f->regroup.queue_head, &f->regroup.queue_tail, m);
    if (qc)
      free_cell(qc);
    else
      warn("clear_tree() : missing prod_and_cust in Q ");
    DiagEntry* e = avl_find_path(tree, key_of(m));
    QueueCell* cell = e ? take_from_entry(tree, e, m) : nullptr;
    if (cell) {
      free_cell(cell);
      continue;
    }
    if (!e) warn_tree_search();
    warn("clear_tree() : missing prod_and_cust in T ");
    return;  // the tree no longer matches its cells: leave it to the next reset
  }
}

// ---------------------------------------------------------------- passes

MA* main_regroup(MA* first, Feature* f, MA* before) {
  avl_reset(f->regroup.tree);
  f->regroup.queue_head = f->regroup.queue_tail = nullptr;
  f->regroup.reach = 0;

  int chunk2 = first->chunk2;
  MA* n = first;
  for (; n && n->chunk2 == chunk2; n = n->next) {
    QueueCell* dc = insert_pending(n, f, true, "\"main_regroup\"()");
    linkCandidates(dc, f);
    if (n->left2 - f->regroup.window > f->regroup.reach) {
      f->regroup.reach = n->left2 - f->regroup.window;
      window_deleter(f->regroup.reach, f);
    }
    f->counters.nb_align_postpros++;
  }
  MA* after = n;
  f->regroup.reach = seqdata[1].size;
  window_deleter(f->regroup.reach, f);
  clear_tree(f);

  // Compaction: absorbed records (no tuples left) leave the list.
  MA* kept = nullptr;  // last kept record of the group
  for (MA* r = first; r != after;) {
    MA* next = r->next;
    if (r->tuples) {
      kept = r;
      f->ma_last = r;
    } else {
      if (!kept) {
        warn("main_regroup() : prev_MA undefined");
        if (next) f->ma_last = next;
      }
      MA* pred = kept ? kept : before;
      if (pred)
        pred->next = next;
      else
        f->ma_first = next;
      std::free(r);
    }
    r = next;
  }
  return after;
}

void regroupAlignments(Feature* f) {
  if (Parameters.window_coef <= 1.0) return;
  MA* before = nullptr;  // last record of the groups already done
  MA* start = f->ma_first;
  while (start) {
    int chunk2 = start->chunk2;
    // The window sequence runs in doubles so a window_max near INT_MAX ends it.
    for (double W = Parameters.window_min; W <= Parameters.window_max;
         W = std::floor(W * Parameters.window_coef) + 1.0) {
      f->regroup.window = static_cast<int>(W);
      main_regroup(before ? before->next : f->ma_first, f, before);
    }
    // Step over the group as it stands after its passes (its first record
    // may have been absorbed).
    MA* p = before ? before->next : f->ma_first;
    while (p && p->chunk2 == chunk2) {
      before = p;
      p = p->next;
    }
    start = p;
  }
  if (f->ma_last) f->ma_last->next = nullptr;
}
