// The key indexes of all seeds over one sequence, built side by side.
#pragma once

#include <cstdint>
#include <functional>

#include "seed/key_list.h"

struct Feature;
struct WorkPool;

// index[s] = build(s, keys_removed) for the seeds s < nbseeds: seed 0 in the
// calling thread, the others by the pool's workers when there is a pool;
// each build writes only its own seed's tables. The keys removed add up in
// the feature's counters, the workers' CPU time in its pre-processing time.
void CreateKeyLists(int nbseeds, KeyList* index, WorkPool* pool, Feature* feature,
                    const std::function<KeyList(int seed, int64_t* keys_removed)>& build);
