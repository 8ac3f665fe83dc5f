// Building the key index of one seed: a counting sort of the record's windows
// by key, in a direct table of 2^bitweight slots or, for a record and a scan
// much shorter than that, a hashed table that follows the record's size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/feature.h"
#include "seed/key_list.h"

struct KeyTableLimits {
  double trim;  // the -t coefficient
  int max_occ;  // keys seen more often are left out; 0: no cap
  int64_t scanned_letters = 0;  // windows the index is looked up for (picks the form)
};

enum class KeyTableForm { Fit, Direct, Hashed };

// Whether a record of L1 letters, looked up for `scanned_letters` windows,
// gets the hashed form under Fit: the direct table costs 2^bitweight slots to
// build per record but one read per look-up, so it is kept while it is small
// next to the record or to the scan that reads it.
bool UseHashedTable(int bitweight, int L1, int64_t scanned_letters);

// Whether the key belongs to a word of one base (bitweight above 11) or of two
// bases (bitweight above 15), the words the index leaves out.
bool IsLowComplexityKey(uint64_t key, const char* pattern, int span, int bitweight);

// The index of seed `seed` of `seeds` (bitweight below 62) over letters[0 .. L1-1]; keys trimmed or over the cap
// are added to *keys_removed. The lists point into `space`.
KeyList BuildKeyTable(const unsigned char* letters, int L1, const SeedTable& seeds, int seed,
                      const KeyTableLimits& limits, KeyTableForm form, KeyTableSpace* space,
                      int64_t* keys_removed);
