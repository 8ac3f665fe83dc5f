// Creation of alignment records from a run of a chain's tuples.
#pragma once

#include "core/ma.h"

struct Feature;
struct TuplePool;

// Takes the tuples first .. last out of cell tl (prev: the tuple before first,
// or none), frees them of diag_shift and appends a new MA with these borders
// and score to the worker's list. `entropy` is not stored.
MA* CreateMA(int left1, int left2, int right1, int right2, TupleList* tl, tuple* prev,
             tuple* first, tuple* last, int score, double entropy, Feature* feature);

// The same unlinking, then the tuples first .. last are freed (returned to
// `pool` when given).
void FreeTupleRange(TupleList* tl, tuple* prev, tuple* first, tuple* last,
                    TuplePool* pool = nullptr);
