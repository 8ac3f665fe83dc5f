// The key index of one seed over the first sequence.
#pragma once

#include <cstdint>

#include "seed/seed_key.h"

struct Feature;
struct KeyTableSpace;

// A key's window ends are one run of listcompress, ascending. Direct form:
// slot k is key k, first has 2^bitweight + 1 entries. Hashed form (a record
// much shorter than 2^bitweight): slot_key lists the key of every slot, found
// by open addressing from the key's home slot. Either way slot i's run is
// listcompress[first[i] .. first[i+1]-1] and first[slots] is the number of
// entries.
struct KeyList {
  int* first;
  int* listcompress;
  const uint64_t* slot_key;  // nullptr in the direct form
  uint64_t slots;
  int slot_shift;  // hashed form: 64 - log2(slots)
};

constexpr uint64_t EMPTY_SLOT = ~uint64_t{0};

inline uint64_t KeyHome(const KeyList& index, uint64_t key) {
  return (key * 0x9E3779B97F4A7C15ull) >> index.slot_shift;
}

// Slot of key's run, or -1 when the record has no window with that key.
inline int64_t KeySlot(const KeyList& index, int64_t key) {
  if (!index.slot_key) return key;
  for (uint64_t i = KeyHome(index, (uint64_t)key);; i = (i + 1) & (index.slots - 1)) {
    if (index.slot_key[i] == (uint64_t)key) return (int64_t)i;
    if (index.slot_key[i] == EMPTY_SLOT) return -1;
  }
}

// Indexes the windows of letters[0 .. L1-1] under seed `seed` of `seeds`,
// leaving out low-complexity keys, trimming over-represented ones by the -t
// fraction `trim` and, with --max-occ (max_occ > 0), keys seen more than
// max_occ times (both counted in feature->counters.nb_keys_removed). The
// tables live in the worker's key table space and are reused by the next
// record's index.
KeyList CreateKeyList(const unsigned char* letters, int L1, const SeedTable& seeds, int seed,
                      double trim, int max_occ, Feature* feature);

// The same in the given table space, the keys removed added to *keys_removed
// (one seed's index built beside the others'); `scanned_letters`, the length
// of what the index is looked up for, picks the table form (see key_table.h).
KeyList CreateKeyListIn(const unsigned char* letters, int L1, const SeedTable& seeds, int seed,
                        double trim, int max_occ, int64_t scanned_letters, KeyTableSpace* space,
                        int64_t* keys_removed);

void FreeKeyList(KeyList* list);
