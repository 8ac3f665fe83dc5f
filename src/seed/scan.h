// Hit scanning: seed hits between two sequences, chained on neighbouring
// diagonals and handed to assembly.
#pragma once

#include "seed/tuple.h"

struct Feature;

// The scans take tuples and chain cells from the context's pool
// (seed/tuple_pool.h) and the hand-over returns them there; CreateTuple,
// CreateTupleList and FreeTupleListCell are the malloc and free forms.

// Neighbour-diagonal order 0, -1, +1, ..., -delta, +delta (2 delta + 1 entries).
extern int* gv_delta_shift;
// Builds gv_delta_shift once (a second call does nothing).
void initialise_deltashift();

// Scans every record of the second sequence against s1[0 .. L1-1]; the
// alignments found go to the worker's MA list. Returns 0.
int ScanTwoSequences(const unsigned char* s1, int L1, const unsigned char* s2data, int s2total,
                     int nbchunks2, const int* chunksize2, const int* chunkstart2,
                     Feature* feature);

// Single-sequence comparisons: inverted repeats (index the reverse complement
// rc, scan fwd) and direct repeats away from the main diagonal. Return 0.
int ScanSelfReverse(const unsigned char* rc, const unsigned char* fwd, int L, Feature* feature);
int ScanSelfForward(const unsigned char* seq, int L, Feature* feature);

// Hands finished chains of the open-chain list to assembly; final = 1 hands
// over every chain (end of a record), final = 0 only those that can no longer
// grow.
void FlushTupleLists(const unsigned char* s1, int L1, const unsigned char* s2, int L2, int final,
                     Feature* feature);

// Removes cell `cur` (predecessor `prev`) from the open-chain list, freeing its
// tuples; `cur` moves to the following cell, and `last` to `prev` when it was
// the removed cell.
void FreeTupleListCell(TupleList*& cur, TupleList* prev, TupleList*& last);

// Prints the progress dots due at `position` of `total`.
void ShowProgress(int position, int total, Feature* feature);
