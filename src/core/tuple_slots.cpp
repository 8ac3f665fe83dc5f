#include "core/tuple_slots.h"

#include <cstdlib>
#include <cstring>

#include "core/fatal.h"

using tuple_slots::Home;
using tuple_slots::Key;

namespace {

void Place(TupleSlots* m, uint64_t cell) {
  const int d = (int)((cell >> 32) - 1);
  size_t i = Home(*m, d);
  while (m->cells[i] != 0) i = (i + 1) & (m->room - 1);
  m->cells[i] = cell;
}

void Grow(TupleSlots* m) {
  const size_t old_room = m->room;
  uint64_t* old = m->cells;
  m->room = old_room ? 2 * old_room : 1024;
  m->cells = static_cast<uint64_t*>(std::calloc(m->room, sizeof(uint64_t)));
  if (!m->cells) allocation_error("last_tuple_ptr_with_diag", "errmessage()");
  for (size_t i = 0; i < old_room; i++)
    if (old[i]) Place(m, old[i]);
  std::free(old);
}

}  // namespace

void SetSlotTuple(TupleSlots* m, int d, unsigned id) {
  if (2 * (m->count + 1) > m->room) Grow(m);
  const uint64_t key = Key(d);
  size_t i = Home(*m, d);
  for (; m->cells[i] != 0; i = (i + 1) & (m->room - 1)) {
    if ((m->cells[i] & ~uint64_t{0xffffffff}) == key) {
      m->cells[i] = key | id;
      return;
    }
  }
  m->cells[i] = key | id;
  m->count += 1;
}

void EraseSlotCell(TupleSlots* m, size_t i) {
  // Backward shift: later cells of the probe run move into the hole when
  // their home does not lie between the hole and them.
  const size_t mask = m->room - 1;
  size_t hole = i;
  for (size_t j = (i + 1) & mask; m->cells[j] != 0; j = (j + 1) & mask) {
    const size_t home = Home(*m, (int)((m->cells[j] >> 32) - 1));
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      m->cells[hole] = m->cells[j];
      hole = j;
    }
  }
  m->cells[hole] = 0;
  m->count -= 1;
}

void ClearTupleSlots(TupleSlots* m) {
  if (m->count == 0) return;
  std::memset(m->cells, 0, m->room * sizeof(uint64_t));
  m->count = 0;
}

void FreeTupleSlots(TupleSlots* m) {
  std::free(m->cells);
  *m = TupleSlots{};
}
