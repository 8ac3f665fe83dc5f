/*
 * Keeps scratch tables that grow on demand and are reused between calls. Growing frees the old
 * block first, so its contents are lost, and a failed allocation goes to allocation_error.
 */
#include "core/diag_tables.h"

#include <cstdlib>
#include <cstring>

#include "core/fatal.h"
#include "core/large_table.h"

namespace {

void* table(size_t bytes, const char* variable) {
  void* p = AllocateLargeTable(bytes);
  if (!p) allocation_error(variable, "errmessage()");
  return p;
}

}  // namespace

void ReadyDiagTables(DiagTables* t, size_t slots) {
  // A table already large enough keeps its contents; the -1 fill happens only on growth.
  if (t->slots >= slots) return;
  std::free(t->pos);
  t->pos = static_cast<int*>(table(slots * sizeof(int), "last_tuple_pos_with_diag"));
  std::memset(t->pos, 0xff, slots * sizeof(int));  // -1
  t->slots = slots;
}

void ReadyCompactTable(DiagTables* t, size_t slots) {
  if (t->slots16 >= slots) return;
  std::free(t->pos16);
  t->pos16 = static_cast<uint16_t*>(table(slots * sizeof(uint16_t), "last_tuple_pos_with_diag"));
  t->slots16 = slots;
}

int* DiagUsedList(DiagTables* t, int n) {
  if (t->used_size < (size_t)n || !t->used) {
    std::free(t->used);
    // Asking for one int when n is 0 avoids malloc(0), whose possible null result would look like
    // a failure.
    t->used = static_cast<int*>(std::malloc((size_t)(n > 0 ? n : 1) * sizeof(int)));
    if (!t->used) allocation_error("last_chunk_diag_used", "\"Assemble\"()");
    t->used_size = (size_t)n;
  }
  return t->used;
}

void FreeDiagTables(DiagTables* t) {
  std::free(t->pos);
  std::free(t->pos16);
  FreeTupleSlots(&t->tuples);
  std::free(t->used);
  *t = DiagTables{};
}
