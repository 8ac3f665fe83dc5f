// Hit scanning: seed hits between two sequences, chained on neighbouring
// diagonals and handed to a chain sink.
#pragma once

#include "core/chain_sink.h"
#include "core/tuple.h"
#include "seed/seed_key.h"

struct Feature;

// What a scan reads besides its sequences: the chaining reach, the seeds, the
// single-hit rule and the progress budget. Filled by the caller before the
// scan, read-only during it.
struct ScanSettings {
  int rho;         // how far behind a partner hit may end
  int delta;       // neighbour diagonals searched on each side
  int chain_span;  // a chain stays open while a tuple ends this close to the scan
  const int* delta_shift;  // neighbour order, 2 delta + 1 entries
  SeedTable seeds;
  double trim;  // -t: share of the most frequent keys left out of the index
  int max_occ;  // --max-occ: keys seen more often in the record are left out; 0: no cap
  int64_t scanned_letters;  // letters each index is looked up for: picks its table form
  int min_span;
  int hit_criterion;    // 1: a lone hit is extended on its own
  int tandem_distance;  // self comparison: closest pair kept off the main diagonal
  int xdrop;
  const int* const* matrix;  // substitution scores of the lone-hit extension
  int dot_budget;            // progress dots of this record's scan
  bool read_ahead;  // a long second file's index look-ups run ahead in a thread of their own
  // The diagonal tables get more slots than this too (0: only the slots
  // the scan needs); tests compare a scan over larger tables.
  int diag_mask_floor;
  // The 32-bit diagonal table even where the compact one fits; tests
  // compare the two.
  bool wide_table;
};

// The scans take tuples and chain cells from the context's pool
// (core/tuple_pool.h) and the hand-over returns them there; CreateTuple,
// CreateTupleList and FreeTupleListCell are the malloc and free forms.

// Neighbour-diagonal order 0, -1, +1, ..., -delta, +delta (2 delta + 1 entries).
extern int* gv_delta_shift;
// Builds gv_delta_shift for `delta` once (a second call does nothing).
void initialise_deltashift(int delta);

// Scans every record of the second sequence against s1[0 .. L1-1]; the
// finished chains go to `sink`. Returns 0.
int ScanTwoSequences(const unsigned char* s1, int L1, const unsigned char* s2data, int s2total,
                     int nbchunks2, const int* chunksize2, const int* chunkstart2,
                     const ScanSettings& settings, Feature* feature, ChainSink& sink);

// Single-sequence comparisons: inverted repeats (index the reverse complement
// rc, scan fwd) and direct repeats away from the main diagonal. Return 0.
int ScanSelfReverse(const unsigned char* rc, const unsigned char* fwd, int L,
                    const ScanSettings& settings, Feature* feature, ChainSink& sink);
int ScanSelfForward(const unsigned char* seq, int L, const ScanSettings& settings,
                    Feature* feature, ChainSink& sink);

// Hands finished chains of the open-chain list to `sink`; final = 1 hands
// over every chain (end of a record), final = 0 only those that can no longer
// grow.
void FlushTupleLists(const unsigned char* s1, int L1, const unsigned char* s2, int L2, int final,
                     int chain_span, Feature* feature, ChainSink& sink);

// Removes cell `cur` (predecessor `prev`) from the open-chain list, freeing its
// tuples; `cur` moves to the following cell, and `last` to `prev` when it was
// the removed cell.
void FreeTupleListCell(TupleList*& cur, TupleList* prev, TupleList*& last);

// Prints the progress dots due at `position` of `total`, `budget` in all.
void ShowProgress(int position, int total, int budget, Feature* feature);
