#include "core/tuple_pool.h"

#include <cstdlib>

#include "core/fatal.h"

namespace {

constexpr size_t SLAB_BYTES = size_t{1} << 20;

// Room for one record of `bytes` (a multiple of 8) from the newest slab, or
// a new slab; `variable` and `function` name the failed allocation.
void* carve(TuplePool* pool, size_t bytes, const char* variable, const char* function) {
  if (pool->left < bytes) {
    pool->slab = static_cast<char*>(std::malloc(SLAB_BYTES));
    if (!pool->slab) allocation_error(variable, function);
    pool->left = SLAB_BYTES;
  }
  void* p = pool->slab;
  pool->slab += bytes;
  pool->left -= bytes;
  return p;
}

}  // namespace

static_assert(sizeof(tuple) % 8 == 0 && sizeof(TupleList) % 8 == 0);

tuple* PoolTuple(TuplePool* pool, int pos, int diag, int size) {
  tuple* t = pool->free_tuples;
  if (t)
    pool->free_tuples = t->next;
  else
    t = static_cast<tuple*>(carve(pool, sizeof(tuple), "_tuple_tmp", "CreateTuple()"));
  t->next = nullptr;
  t->pos = pos;
  t->diag = diag;
  t->size = size;
  return t;
}

TupleList* PoolCell(TuplePool* pool) {
  TupleList* c = pool->free_cells;
  if (c)
    pool->free_cells = c->next;
  else
    c = static_cast<TupleList*>(carve(pool, sizeof(TupleList), "_tl_tmp", "CreateTupleList()"));
  c->next = nullptr;
  c->tuples = nullptr;
  return c;
}

void PoolReleaseTuples(TuplePool* pool, tuple* t) {
  if (!t) return;
  tuple* last = t;
  while (last->next) last = last->next;
  last->next = pool->free_tuples;
  pool->free_tuples = t;
}

void PoolReleaseCell(TuplePool* pool, TupleList* cell) {
  cell->next = pool->free_cells;
  pool->free_cells = cell;
}
