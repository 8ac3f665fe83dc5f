// One scan of the second sequence for a batch of first-file records: the
// records are indexed together and every hit goes to its own record's
// chaining state, so each record gets the chains, alignments, counters and
// progress dots its own two-sequence scan would give.
#pragma once

#include <cstdint>

#include "core/chain_sink.h"
#include "seed/key_table.h"
#include "seed/scan.h"

struct CpuClocks;
struct Feature;
struct KeyTableSpace;

struct BatchRecord {
  const unsigned char* s1;  // the record's letters (forward or reverse strand)
  int L1;                   // at most BATCH_MAX_LENGTH
  Feature* feature;         // its own context: chains, tables, counters, threshold, dots
  ChainSink* sink;          // where its finished chains go
  int dot_budget;           // its progress dots
};

// ScanTwoSequences for records[0 .. count-1] (count at most
// BATCH_MAX_RECORDS) at once; `space` holds the batch's indexes (one per
// seed) and keeps them for the next batch; the batch's CPU time is charged
// to `clocks`.
void ScanBatch(BatchRecord* records, int count, const unsigned char* s2data, int s2total,
               int nbchunks2, const int* chunksize2, const int* chunkstart2,
               const ScanSettings& settings, KeyTableSpace* space, CpuClocks* clocks);
