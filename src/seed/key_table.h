// Building the key index of one seed: a counting sort of the record's windows
// by key, in a direct table of 2^bitweight slots or, for a record much
// shorter than that, a hashed table that follows the record's size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/feature.h"
#include "seed/key_list.h"

struct KeyTableLimits {
  double trim;  // the -t coefficient
  int max_occ;  // keys seen more often are left out; 0: no cap
};

enum class KeyTableForm { Fit, Direct, Hashed };

// Whether a record of L1 letters gets the hashed form under Fit.
bool UseHashedTable(int bitweight, int L1);

// Whether the key belongs to a word of one base (bitweight above 11) or of two
// bases (bitweight above 15), the words the index leaves out.
bool IsLowComplexityKey(uint64_t key, const char* pattern, int span, int bitweight);

// The index of seed `seed` of `seeds` (bitweight below 62) over letters[0 .. L1-1]; keys trimmed or over the cap
// are added to *keys_removed. The lists point into `space`.
KeyList BuildKeyTable(const unsigned char* letters, int L1, const SeedTable& seeds, int seed,
                      const KeyTableLimits& limits, KeyTableForm form, KeyTableSpace* space,
                      int64_t* keys_removed);
