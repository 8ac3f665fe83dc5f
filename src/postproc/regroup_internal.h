// Regrouping internals: the queue and diagonal cells, their partner tables
// and the steps of one pass (reached by regroup.cpp and its tests only).
#pragma once

#include "core/ma.h"
#include "core/tuple.h"
#include "postproc/avl.h"
#include "postproc/regroup.h"

struct QueueCell;

// Up to four partners of a diagonal cell, ordered by value, highest first.
// Entries 0 .. count-1 are in use; element slots from count on hold none.
struct table_MA {
  int count;
  int value[4];
  QueueCell* elem[4];
};

// One cell of an alignment in the regrouping queue or in a diagonal list.
// Lists are ordered by ma->right2, smallest at the head.
struct QueueCell {
  MA* ma;
  QueueCell* next;
  QueueCell* prev;
  QueueCell* link;       // diagonal cell: its alignment's queue cell
  table_MA* customer;    // diagonal cell: later alignments it may absorb
  table_MA* producer;    // diagonal cell: earlier alignments that may absorb it
};
using list_MA = QueueCell;

// One pass with the current group_window over the group starting at `first`;
// `before` is the record preceding `first` in the list (none when `first` is
// ma_first). Absorbed records are unlinked and freed. Returns the first record
// after the group.
MA* main_regroup(MA* first, Feature* feature, MA* before = nullptr);

// Looks for producers of the alignment of diagonal cell dc on nearby diagonals.
void linkCandidates(QueueCell* dc, Feature* feature);

// Finalises the pending alignments that end before `limit` in the second
// sequence, joining mutual best partners.
void window_deleter(int limit, Feature* feature);

// Empties the tree and the queue of the current pass.
void clear_tree(Feature* feature);

QueueCell* queue_push_and_sort_MA(QueueCell** head, QueueCell** tail, MA* m, QueueCell* link);
QueueCell* queue_extract_MA(QueueCell** head, QueueCell** tail, MA* m);
QueueCell* new_data(DiagEntry* e, DiagEntry* nb, QueueCell* qc);

// 1 inserted, 0 refused.
int table_MA_insert(table_MA* T, QueueCell* cell, int value, QueueCell* owner);
void table_MA_delete(table_MA* T, QueueCell* cell);

// Score of m extended by the later alignment n.
int join_score(const MA* m, const MA* n);

// Splice point between p's tuples and l's tuples: the last kept tuple of p
// and the first kept tuple of l. Returns false when there is none.
bool find_splice_point(const MA* p, const MA* l, tuple** ay, tuple** bz);
