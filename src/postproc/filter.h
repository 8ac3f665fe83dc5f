// Post-assembly filter of a strand's alignments: score against the current
// threshold, then mutation statistics, entropy and mutual information.
#pragma once

struct Feature;
struct MA;

// Tests every record of feature's MA list in order and unlinks and frees the
// dropped ones (with their tuples). seq: the context's first-sequence letters;
// data2/chunkstart2: the second file's letters and record starts.
void filterAlignments(Feature* feature, const unsigned char* seq,
                      const unsigned char* data2, const int* chunkstart2);

// 1 to drop the record, 0 to keep it (its statistics, entropy and mutual
// information are then filled). seq2 starts at the record's chunk2.
int testAlignment(Feature* feature, MA* ma, const unsigned char* seq1,
                  const unsigned char* seq2);

// Shannon entropy, in bits, of 64 trinucleotide counts (0 when all are 0).
double trinucleotideEntropy(const int counts[64]);

// Experimental mutual information of the 64 x 64 pair counts against the
// run's trinucleotide-pair background (0 when the table is empty; never > 0).
double mutualInformation(int* const* pairs);
