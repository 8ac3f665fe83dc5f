// The work context of one strand worker, with the parts each stage owns.
#include "driver/feature.h"

#include <cstdlib>

#include "core/config.h"
#include "align/kernel_sweep.h"
#include "core/fatal.h"
#include "postproc/avl.h"

// Builds a context that owns a full set of work buffers, which LendWorkBuffers can then share with
// record contexts.
void InitFeature(Feature** destination) {
  Feature* feature = static_cast<Feature*>(std::calloc(1, sizeof(Feature)));
  if (feature == nullptr) allocation_error("feature", "InitFeature()");
  // calloc leaves the offsets, thresholds, list heads, CPU times and counters at 0.
  allocate_kernel_rows(BUFFER01_SIZE, feature);
  CreateCountMA(feature);
  feature->trinuc.pairs = int_directtable(64, 64);
  feature->kernel_scores = static_cast<KernelScores*>(std::calloc(1, sizeof(KernelScores)));
  if (feature->kernel_scores == nullptr) allocation_error("feature", "InitFeature()");
  feature->regroup.tree = static_cast<AvlTree*>(std::calloc(1, sizeof(AvlTree)));
  if (feature->regroup.tree == nullptr) allocation_error("feature", "InitFeature()");
  // All zeros is a valid empty pool: with left at 0, the first tuple or cell taken makes carve
  // allocate slab 1.
  feature->tuple_pool = static_cast<TuplePool*>(std::calloc(1, sizeof(TuplePool)));
  if (feature->tuple_pool == nullptr) allocation_error("feature", "InitFeature()");
  *destination = feature;
}

// Allocates only the counters. The work buffers stay null until LendWorkBuffers sets them, which
// spares each record the large kernel row allocation.
void InitRecordFeature(Feature** destination) {
  Feature* feature = static_cast<Feature*>(std::calloc(1, sizeof(Feature)));
  if (feature == nullptr) allocation_error("feature", "InitFeature()");
  CreateCountMA(feature);
  *destination = feature;
}

// Copies pointers, not contents: both contexts then use the same memory, so they must not work at
// the same time, and the lender must outlive the loan.
void LendWorkBuffers(const Feature* from, Feature* to) {
  to->buffer01 = from->buffer01;
  to->kernel_scores = from->kernel_scores;
  to->trinuc.pairs = from->trinuc.pairs;
  to->regroup.tree = from->regroup.tree;
  to->tuple_pool = from->tuple_pool;
}

void ReturnWorkBuffers(Feature* f) {
  // The diagonal tables are not among the lent parts, so this context frees its own. The pointers
  // below are only cleared, because the lender still holds that memory.
  FreeDiagTables(&f->diag_tables);
  f->buffer01 = nullptr;
  f->kernel_scores = nullptr;
  f->trinuc.pairs = nullptr;
  f->regroup.tree = nullptr;
  f->tuple_pool = nullptr;
}
