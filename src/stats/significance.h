// Score threshold, bit score and E-value over the search space m x n.
#pragma once

#include "sequence/sequence_data.h"

// The score an alignment must exceed for an E-value below `evalue`.
int computeScoreThreshold(double K, double Lambda, int m, int n, double evalue);
double bitScore(double K, double Lambda, int S);
double eValue(double K, double Lambda, int m, int n, int S);

// m for first-file record `chunk`: its length when one record was selected
// with -S, else the first file's whole size.
int firstSearchLength(const SequenceData& first, int selected_chunk, int chunk);
