// The key indexes of all seeds over one sequence, built side by side.
#pragma once

#include "seed/key_list.h"

struct Feature;
struct WorkPool;

// index[s] = CreateKeyList(letters, L1, s, ...) for the seeds s < nbseeds:
// seed 0 in the calling thread, the others by the pool's workers when there
// is a pool. The keys removed add up in the context's counters, the
// workers' CPU time in its pre-processing time.
void CreateKeyLists(const unsigned char* letters, int L1, int nbseeds, KeyList* index,
                    WorkPool* pool, Feature* feature);
