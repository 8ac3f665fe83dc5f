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

// Several first-file records indexed together (one scan of the second
// sequence for all of them): an entry of listcompress is
// (record << BATCH_POS_BITS) | e1, runs ascending by record, then by e1.
constexpr int BATCH_POS_BITS = 20;
constexpr int BATCH_MAX_LENGTH = (1 << BATCH_POS_BITS) - 1;  // letters of one record
constexpr int BATCH_MAX_RECORDS = 1 << (31 - BATCH_POS_BITS);

struct BatchLetters {
  const unsigned char* letters;
  int L1;  // at most BATCH_MAX_LENGTH
};

// The index of seed `seed` over records[0 .. count-1] (count at most
// BATCH_MAX_RECORDS). Each record's part of a run is the run its own
// BuildKeyTable gives: low-complexity keys are left out, and the trim and
// the cap are judged on the record's own counts, its removed keys added to
// keys_removed[record].
KeyList BuildBatchKeyTable(const BatchLetters* records, int count, const SeedTable& seeds,
                           int seed, const KeyTableLimits& limits, KeyTableSpace* space,
                           int64_t* keys_removed);
