// Karlin-Altschul Lambda and K from the base composition and the ACGT scores.
#pragma once

// 2 x 4 table (double_directtable): row 0 the first file, row 1 the second,
// columns A C G T.
using BaseFrequencies = double**;
// 4 x 4 table (double_directtable): p[i][j] = f0[i] * f1[j].
using PairProbabilities = double**;

// The run's tables; each compute function below also records its result here.
extern BaseFrequencies gv_base_frequencies;
extern PairProbabilities gv_pair_probabilities;

// Frequencies from the A C G T counts of both files. A file whose four counts
// sum to 0 gets its counts set to 1, 1, 1, 1.
BaseFrequencies computeBaseFrequencies(int* first_counts, int* second_counts);
PairProbabilities computePairProbabilities(BaseFrequencies f);

// Both read the ACGT block of substitution_matrix at the time of the call.
// The impossible cases print their error and end the process.
double computeLambda(PairProbabilities p);
double computeK(PairProbabilities p, double Lambda);
