/*
 * Builds one seed's index through BuildKeyTable, leaving the choice of direct or hashed form to
 * it. The tables belong to the key table space, so a KeyList is a view that the next build in that
 * space overwrites.
 */
#include "seed/key_list.h"

#include "core/fatal.h"
#include "core/feature.h"
#include "seed/key_table.h"

KeyList CreateKeyList(const unsigned char* letters, int L1, const SeedTable& seeds, int seed,
                      double trim, int max_occ, Feature* feature) {
  // With 0 scanned letters, the seed's weight and L1 alone decide the form.
  return CreateKeyListIn(letters, L1, seeds, seed, trim, max_occ, 0, &feature->key_tables[seed],
                         &feature->counters.nb_keys_removed);
}

KeyList CreateKeyListIn(const unsigned char* letters, int L1, const SeedTable& seeds, int seed,
                        double trim, int max_occ, int64_t scanned_letters, KeyTableSpace* space,
                        int64_t* keys_removed) {
  if (seeds.bitweight[seed] >= 62) allocation_error("bucklet", "CreateKeyList()");
  return BuildKeyTable(letters, L1, seeds, seed, KeyTableLimits{trim, max_occ, scanned_letters},
                       KeyTableForm::Fit,
                       space, keys_removed);
}

void FreeKeyList(KeyList* list) {
  // The tables stay in the worker's key table space for the next record.
  list->first = nullptr;
  list->listcompress = nullptr;
  list->slot_key = nullptr;
}
