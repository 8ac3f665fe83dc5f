// The key indexes of all seeds over one sequence, built side by side.
#pragma once

#include "seed/key_list.h"

struct Feature;
struct WorkPool;

// index[s] = CreateKeyList(letters, L1, s, ...) for every seed s: seed 0 in
// the calling thread, the others by the pool's workers when there is a pool.
// The keys removed add up in feature->nb_keys_removed, the workers' CPU
// time in feature->cpu_preproc.
void CreateKeyLists(const unsigned char* letters, int L1, KeyList* index, WorkPool* pool,
                    Feature* feature);
