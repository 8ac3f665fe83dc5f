#include "core/tuple_pool.h"

#include <cstdlib>
#include <cstring>

#include "core/fatal.h"

namespace {

constexpr size_t SLAB_BYTES = size_t{1} << 20;

// Room for one record of `bytes` (a multiple of 8) from the newest slab, or
// a new slab; `variable` and `function` name the failed allocation.
void* carve(TuplePool* pool, size_t bytes, const char* variable, const char* function) {
  if (pool->left < bytes) {
    if (pool->nslabs + 1 >= pool->slabs_room) {
      // Slab 0 stays unused, so that no tuple has id 0; ids hold 15 bits of slab.
      const unsigned room = pool->slabs_room ? 2 * pool->slabs_room : 16;
      if (room > (1u << (32 - POOL_OFFSET_BITS))) allocation_error(variable, function);
      char** slabs = static_cast<char**>(std::realloc(pool->slabs, room * sizeof(char*)));
      if (!slabs) allocation_error(variable, function);
      pool->slabs = slabs;
      pool->slabs_room = room;
    }
    pool->slab = static_cast<char*>(std::malloc(SLAB_BYTES));
    if (!pool->slab) allocation_error(variable, function);
    pool->left = SLAB_BYTES;
    pool->slabs[++pool->nslabs] = pool->slab;
  }
  void* p = pool->slab;
  pool->slab += bytes;
  pool->left -= bytes;
  return p;
}

// Room in `ready` for n more addresses.
void reserve_ready(TuplePool* pool, size_t n) {
  if (pool->nready + n <= pool->ready_room) return;
  size_t room = pool->ready_room ? pool->ready_room : 1024;
  while (room < pool->nready + n) room *= 2;
  tuple** ready = static_cast<tuple**>(std::realloc(pool->ready, room * sizeof(tuple*)));
  if (!ready) allocation_error("_tuple_tmp", "CreateTuple()");
  pool->ready = ready;
  pool->ready_room = room;
}

}  // namespace

static_assert(sizeof(tuple) % 8 == 0 && sizeof(TupleList) % 8 == 0);

tuple* PoolTuple(TuplePool* pool, int pos, int diag, int size) {
  constexpr size_t READY_AHEAD = 8;
  if (pool->nready > 0) {
    tuple* t = pool->ready[--pool->nready];
    if (pool->nready >= READY_AHEAD) __builtin_prefetch(pool->ready[pool->nready - READY_AHEAD], 1);
    t->next = nullptr;
    t->pos = pos;
    t->diag = diag;
    t->size = size;
    return t;
  }
  tuple* t = pool->free_tuples;
  while (t && t->id == 0) t = pool->free_tuples = t->next;  // one from malloc: not taken again
  if (t) {
    pool->free_tuples = t->next;
    // Released tuples were often last written by another thread: the next
    // one is asked for now, for writing, so that it is here when needed.
    if (pool->free_tuples) __builtin_prefetch(pool->free_tuples, 1);
  } else
  {
    t = static_cast<tuple*>(carve(pool, sizeof(tuple), "_tuple_tmp", "CreateTuple()"));
    const size_t offset = reinterpret_cast<char*>(t) - pool->slabs[pool->nslabs];
    t->id = (pool->nslabs << POOL_OFFSET_BITS) | static_cast<unsigned>(offset >> 3);
  }
  t->next = nullptr;
  t->pos = pos;
  t->diag = diag;
  t->size = size;
  return t;
}

TupleList* PoolCell(TuplePool* pool) {
  TupleList* c = pool->free_cells;
  if (c) {
    pool->free_cells = c->next;
    // The next one is asked for now, as with tuples.
    if (pool->free_cells) __builtin_prefetch(pool->free_cells, 1);
  } else
    c = static_cast<TupleList*>(carve(pool, sizeof(TupleList), "_tl_tmp", "CreateTupleList()"));
  c->next = nullptr;
  c->tuples = nullptr;
  return c;
}

void PoolReleaseTuples(TuplePool* pool, tuple* t) {
  if (!t) return;
  if (pool->by_address) {
    for (; t; t = t->next) {
      if (t->id == 0) continue;
      reserve_ready(pool, 1);
      pool->ready[pool->nready++] = t;
    }
    return;
  }
  tuple* last = t;
  while (last->next) last = last->next;
  last->next = pool->free_tuples;
  pool->free_tuples = t;
}

void PoolReleaseList(TuplePool* pool, tuple* first, tuple* last) {
  if (!first) return;
  last->next = pool->free_tuples;
  pool->free_tuples = first;
}

void PoolReleaseArray(TuplePool* pool, tuple* const* tuples, size_t n) {
  if (n == 0) return;
  reserve_ready(pool, n);
  std::memcpy(pool->ready + pool->nready, tuples, n * sizeof(tuple*));
  pool->nready += n;
}

void PoolReleaseCell(TuplePool* pool, TupleList* cell) {
  cell->next = pool->free_cells;
  pool->free_cells = cell;
}
