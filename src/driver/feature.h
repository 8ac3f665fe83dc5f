// Allocation of a strand worker's context.
#pragma once

#include "core/feature.h"

// A fresh context: kernel rows, counters, trinucleotide pairs and tree.
void InitFeature(Feature** destination);

// The context of a record searched in a batch: counters, class counts and
// diagonal tables of its own, but no work buffers. A batch's strand context
// lends it its kernel rows, score tables, trinucleotide pairs, tree and
// tuple pool while the batch runs in that context's thread.
void InitRecordFeature(Feature** destination);
void LendWorkBuffers(const Feature* from, Feature* to);
void ReturnWorkBuffers(Feature* f);
