// The tuple a diagonal's later hits walk from, for the diagonals that have
// one: only tuples of open chains are named (a chain handed over clears its
// diagonals), so the map stays as small as the open chains, whatever the
// length of the sequences. A diagonal not in the map names no tuple.
#pragma once

#include <cstddef>
#include <cstdint>

struct TupleSlots {
  uint64_t* cells;  // (diagonal + 1) << 32 | tuple id; 0: empty
  size_t room;      // a power of two, or 0
  size_t count;
  // A bit for diagonal d mod 8 * room, set for every diagonal named since
  // the bits were last drawn again from the cells: a clear bit means the
  // diagonal names no tuple. Most diagonals a scan asks about name none, and
  // these bits, an eighth of the cells, stay in cache where the cells do not.
  uint64_t* maybe;
  size_t sets;  // diagonals named since the bits were drawn
};

namespace tuple_slots {

inline size_t Home(const TupleSlots& m, int d) {
  return (size_t)(((uint32_t)d * 0x9E3779B1u) & (uint32_t)(m.room - 1));
}
inline uint64_t Key(int d) { return (uint64_t)((uint32_t)d + 1u) << 32; }
inline const uint64_t* MaybeWord(const TupleSlots& m, int d) {
  return &m.maybe[((uint32_t)d & (uint32_t)(8 * m.room - 1)) >> 6];
}
// Whether diagonal d may name a tuple (false: it names none).
inline bool Maybe(const TupleSlots& m, int d) {
  return m.count != 0 && ((*MaybeWord(m, d) >> ((uint32_t)d & 63)) & 1);
}

}  // namespace tuple_slots

// The id of diagonal d's tuple, or 0.
inline unsigned SlotTuple(const TupleSlots& m, int d) {
  if (!tuple_slots::Maybe(m, d)) return 0;
  const uint64_t key = tuple_slots::Key(d);
  for (size_t i = tuple_slots::Home(m, d);; i = (i + 1) & (m.room - 1)) {
    const uint64_t c = m.cells[i];
    if (c == 0) return 0;
    if ((c & ~uint64_t{0xffffffff}) == key) return (unsigned)c;
  }
}

// Diagonal d names tuple `id` (not 0).
void SetSlotTuple(TupleSlots* m, int d, unsigned id);
// Removes the cell at i.
void EraseSlotCell(TupleSlots* m, size_t i);

// Diagonal d names no tuple; with `only_id`, only when it named that one.
inline void ClearSlotTuple(TupleSlots* m, int d, unsigned only_id = 0) {
  if (!tuple_slots::Maybe(*m, d)) return;
  const uint64_t key = tuple_slots::Key(d);
  for (size_t i = tuple_slots::Home(*m, d);; i = (i + 1) & (m->room - 1)) {
    const uint64_t c = m->cells[i];
    if (c == 0) return;
    if ((c & ~uint64_t{0xffffffff}) == key) {
      if (only_id == 0 || (unsigned)c == only_id) EraseSlotCell(m, i);
      return;
    }
  }
}

// Asks for the bit of d and for the cell where d's search starts (always:
// a prefetch that waits on the bit first costs more than the cell's line).
// Always inlined: the compiler takes a function that only prefetches for one
// without effect and drops the call.
[[gnu::always_inline]] inline void PrefetchSlotTuple(const TupleSlots& m, int d) {
  if (!m.room) return;
  __builtin_prefetch(tuple_slots::MaybeWord(m, d));
  __builtin_prefetch(&m.cells[tuple_slots::Home(m, d)]);
}
// Empties the map, keeping its room.
void ClearTupleSlots(TupleSlots* m);
void FreeTupleSlots(TupleSlots* m);
