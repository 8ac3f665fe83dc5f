#include "seed/key_list.h"

#include "core/config.h"
#include "core/fatal.h"
#include "core/feature.h"
#include "seed/key_table.h"

KeyList CreateKeyList(const unsigned char* letters, int L1, int seed, Feature* feature) {
  if (bitweight[seed] >= 62) allocation_error("bucklet", "CreateKeyList()");
  const KeySeed shape{seed, gp_motif[seed], span[seed], bitweight[seed]};
  const KeyTableLimits limits{Parameters.trim, Parameters.max_occ};
  return BuildKeyTable(letters, L1, shape, limits, KeyTableForm::Fit, &feature->key_tables[seed],
                       &feature->counters.nb_keys_removed);
}

void FreeKeyList(KeyList* list) {
  // The tables stay in the worker's key table space for the next record.
  list->first = nullptr;
  list->listcompress = nullptr;
  list->slot_key = nullptr;
}
