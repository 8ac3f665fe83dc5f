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
  char** slabs;  // every slab, from index 1 on: a tuple's id names its slab and place
  unsigned nslabs;
  unsigned slabs_room;
  // Released tuples whose addresses are known without reading them: taken
  // first, each asked for some takes ahead.
  tuple** ready;
  size_t nready;
  size_t ready_room;
  // Set: released tuples are listed in `ready` as they are walked, never
  // linked (those from malloc are dropped), so a context that only gives
  // tuples back hands them on without reading them again.
  bool by_address;
};

// A tuple's id: its slab's index and its offset in 8-byte steps.
constexpr int POOL_OFFSET_BITS = 17;  // 1 MiB slabs

// The tuple of `pool` with this id (not 0).
inline tuple* PoolTupleAt(const TuplePool* pool, unsigned id) {
  return reinterpret_cast<tuple*>(pool->slabs[id >> POOL_OFFSET_BITS] +
                                  (size_t{id & ((1u << POOL_OFFSET_BITS) - 1)} << 3));
}

tuple* PoolTuple(TuplePool* pool, int pos, int diag, int size);
TupleList* PoolCell(TuplePool* pool);
// Releases t and every tuple after it.
void PoolReleaseTuples(TuplePool* pool, tuple* t);
// Releases the list first .. last (linked by next) without walking it.
void PoolReleaseList(TuplePool* pool, tuple* first, tuple* last);
// Releases n tuples given by address (their next links are not read).
void PoolReleaseArray(TuplePool* pool, tuple* const* tuples, size_t n);
void PoolReleaseCell(TuplePool* pool, TupleList* cell);
