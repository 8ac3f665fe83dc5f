/*
 * Allocates single tuples and empty chain cells with malloc, ending the run on failure, and frees
 * linked tuples.
 */
#include "core/tuple.h"

#include <cstdlib>

#include "core/fatal.h"

tuple* CreateTuple(int pos, int diag, int size) {
  tuple* t = (tuple*)std::malloc(sizeof(tuple));
  if (!t) allocation_error("_tuple_tmp", "CreateTuple()");
  t->next = nullptr;
  t->pos = pos;
  t->diag = diag;
  t->size = size;
  // malloc runs no member initialisers, so the default id must be set here; 0 marks a tuple from
  // outside a pool.
  t->id = 0;
  return t;
}

void FreeTuples(tuple* t) {
  while (t) {
    tuple* next = t->next;
    std::free(t);
    t = next;
  }
}

TupleList* CreateTupleList() {
  TupleList* tl = (TupleList*)std::malloc(sizeof(TupleList));
  if (!tl) allocation_error("tl", "CreateTupleList()");
  tl->next = nullptr;
  tl->tuples = nullptr;
  return tl;
}
