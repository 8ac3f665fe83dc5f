// The seed-hit distance model (rho, delta) and the trinucleotide-pair background.
#pragma once

// x to the power n >= 0, by squaring.
double intPower(double x, int n);

// Smallest length within which a run of w matches (each with probability p)
// occurs with probability at least 1 - alpha: rho. A rho above RHO_LIMIT ends
// the run with an error.
int waiting_time_distrib_2(double p, int w, double alpha);
constexpr int RHO_LIMIT = 1 << 20;

// Distribution of a lazy random walk after a steps (-1/+1 with probability x/2
// each): 2a + 1 doubles, entry a + d for a drift of d. The caller frees it.
double* randomwalk_probability_of_pos3(double x, int a);

// Smallest number of diagonals on each side within which an indel walk of rho
// steps ends with probability at least 1 - alpha.
int computeDelta(double indel_rate, int rho, double alpha);

// Background probability of trinucleotide i of the first file facing
// trinucleotide j of the second: probabilities[i][j], 64 row pointers into
// prtable (4096 doubles).
struct WordPairProbabilities {
  double** probabilities = nullptr;
  double* prtable = nullptr;
};

// The run's table; computeWordMutationProbabilities also records its result here.
extern WordPairProbabilities gv_word_pair_probabilities;

// From the two trinuc_count tables (first file, second file). When either
// file has no trinucleotide the table is all zeros.
WordPairProbabilities computeWordMutationProbabilities(const int* count1, const int* count2);
