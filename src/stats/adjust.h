// Rescaling of the ACGT scores to the base composition of the inputs.
#pragma once

// Rewrites the four ACGT case blocks of substitution_matrix (and their U/u
// copies) from gv_pair_probabilities. Returns 1 when a score changed, else 0.
int adjustMatrixToComposition();
