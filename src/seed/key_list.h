// The key index of one seed over the first sequence.
#pragma once

struct Feature;

// Key k's window ends are listcompress[first[k] .. first[k+1]-1], ascending;
// first has 2^bitweight + 1 entries, the last one the number of entries.
struct KeyList {
  int* first;
  int* listcompress;
};

// Indexes the windows of letters[0 .. L1-1] under `seed`, leaving out
// low-complexity keys and trimming over-represented ones (counted in
// feature->counters.nb_keys_removed).
KeyList CreateKeyList(const unsigned char* letters, int L1, int seed, Feature* feature);

void FreeKeyList(KeyList* list);
