// Tuples and chain cells of one strand context, carved from slabs instead of
// one malloc each. Released ones go to a free list and are handed out again
// first. Slabs are never returned: the tuples of accepted alignments live on
// until the process ends. A pool serves one thread at a time.
#pragma once

#include <cstddef>

#include "core/tuple.h"

struct TuplePool {
  tuple* free_tuples;
  TupleList* free_cells;
  char* slab;   // unused rest of the newest slab
  size_t left;  // its bytes
};

tuple* PoolTuple(TuplePool* pool, int pos, int diag, int size);
TupleList* PoolCell(TuplePool* pool);
// Releases t and every tuple after it.
void PoolReleaseTuples(TuplePool* pool, tuple* t);
void PoolReleaseCell(TuplePool* pool, TupleList* cell);
