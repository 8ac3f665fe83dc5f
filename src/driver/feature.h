// Allocation of a strand worker's context.
#pragma once

#include "core/feature.h"

// A fresh context: kernel rows, counters, trinucleotide pairs and tree.
void InitFeature(Feature** destination);
