// The key index of one seed over the first sequence.
#pragma once

#include "seed/seed_key.h"

struct Feature;

// Key k's window ends are listcompress[first[k] .. first[k+1]-1], ascending;
// first has 2^bitweight + 1 entries, the last one the number of entries.
struct KeyList {
  int* first;
  int* listcompress;
};

// Indexes the windows of letters[0 .. L1-1] under seed `seed` of `seeds`,
// leaving out low-complexity keys and trimming over-represented ones by the
// -t fraction `trim` (counted in feature->counters.nb_keys_removed).
KeyList CreateKeyList(const unsigned char* letters, int L1, const SeedTable& seeds, int seed,
                      double trim, Feature* feature);

void FreeKeyList(KeyList* list);
