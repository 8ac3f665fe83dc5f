// Rescaling of the ACGT scores to the base composition of the inputs.
#pragma once

#include "stats/karlin.h"

// Rewrites the four ACGT case blocks of the 32 x 32 `matrix` (and their U/u
// copies) from the pair probabilities p. Returns 1 when a score changed, else 0.
int adjustMatrixToComposition(int** matrix, PairProbabilities p);
