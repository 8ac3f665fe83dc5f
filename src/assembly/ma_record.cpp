/*
 * Turns a run of a chain's tuples into an alignment record, or discards the run. Both paths first
 * cut it out of its cell, so the list that is then walked or freed ends at the run's last tuple.
 */
#include "assembly/ma_record.h"

#include <cstdlib>

#include "core/fatal.h"
#include "core/feature.h"
#include "core/tuple.h"

// Takes first .. last out of the cell; the tuples after last stay in it.
static void UnlinkRange(TupleList* tl, tuple* prev, tuple* last) {
  if (prev)
    prev->next = last->next;
  else
    tl->tuples = last->next;
  last->next = nullptr;
}

MA* CreateMA(int left1, int left2, int right1, int right2, TupleList* tl, tuple* prev,
             tuple* first, tuple* last, int score, double /*entropy*/, Feature* feature) {
  MA* ma = (MA*)std::calloc(1, sizeof(MA));
  if (!ma) allocation_error("ma", "CreateMA()");
  ma->next = nullptr;
  ma->left1 = left1;
  ma->left2 = left2;
  ma->right1 = right1;
  ma->right2 = right2;
  ma->score = score;
  // Must come before the diag loop below: with last->next still set, that loop would also shift
  // the tuples that stay in the cell.
  UnlinkRange(tl, prev, last);
  ma->tuples = first;
  ma->reverse = (int8_t)feature->reverse;
  ma->chunk2 = feature->chunk2;
  ma->chunk1 = feature->chunk1;
  for (tuple* t = first; t; t = t->next) t->diag -= feature->diag_shift;
  if (feature->ma_first)
    feature->ma_last->next = ma;
  else
    feature->ma_first = ma;
  feature->ma_last = ma;
  feature->counters.nb_align_detected += 1;
  return ma;
}

void FreeTupleRange(TupleList* tl, tuple* prev, tuple* first, tuple* last, TuplePool* pool) {
  UnlinkRange(tl, prev, last);
  if (pool)
    PoolReleaseTuples(pool, first);
  else
    FreeTuples(first);
}
