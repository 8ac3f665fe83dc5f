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

void Mark(TupleSlots* m, int d) {
  m->maybe[((uint32_t)d & (uint32_t)(8 * m->room - 1)) >> 6] |= uint64_t{1} << ((uint32_t)d & 63);
}

// Draws the bits again from the named diagonals alone.
void Redraw(TupleSlots* m) {
  std::memset(m->maybe, 0, m->room);
  for (size_t i = 0; i < m->room; i++)
    if (m->cells[i]) Mark(m, (int)((m->cells[i] >> 32) - 1));
  m->sets = 0;
}

void Grow(TupleSlots* m) {
  const size_t old_room = m->room;
  uint64_t* old = m->cells;
  m->room = old_room ? 2 * old_room : 1024;
  m->cells = static_cast<uint64_t*>(std::calloc(m->room, sizeof(uint64_t)));
  std::free(m->maybe);
  m->maybe = static_cast<uint64_t*>(std::malloc(m->room));  // 8 * room bits
  if (!m->cells || !m->maybe) allocation_error("last_tuple_ptr_with_diag", "errmessage()");
  for (size_t i = 0; i < old_room; i++)
    if (old[i]) Place(m, old[i]);
  std::free(old);
  Redraw(m);
}

}  // namespace

void SetSlotTuple(TupleSlots* m, int d, unsigned id) {
  if (2 * (m->count + 1) > m->room) Grow(m);
  // Bits of diagonals no longer named pile up; after `room` names, at most
  // a quarter of the bits are set.
  if (++m->sets > m->room) Redraw(m);
  Mark(m, d);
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
  std::memset(m->maybe, 0, m->room);
  m->count = 0;
  m->sets = 0;
}

void FreeTupleSlots(TupleSlots* m) {
  std::free(m->cells);
  std::free(m->maybe);
  *m = TupleSlots{};
}
