// Mutation statistics of an alignment: mismatch, transition, transversion
// and gap counts in the MA record, and the trinucleotide tables of the
// strand's work context, counted column by column over the alignment's walk.
#pragma once

struct MA;
struct Feature;

// Value every rolling trinucleotide code starts from (and the same-letter
// roll is reset to at mismatches and gaps).
constexpr int TRINUC_ROLL_RESET = static_cast<int>(0xFC000000u);

// Counts every column of ma (whole = 1) or only its tuples' columns
// (whole = 0) into ma's statistics fields and feature's tri_first,
// tri_second, tri_same and trinuc_pairs; the caller clears them first.
// seq1/seq2 are the letters of the alignment's two records; offset is added
// to the first-sequence tuple positions. Returns 0.
int alignment_SG_stats_MA(const unsigned char* seq1, const unsigned char* seq2,
                          int offset, MA* ma, Feature* feature, int whole);

// The size pair columns seq1[from1 + t] / seq2[from2 + t] of one tuple.
void stats_ungapped(const unsigned char* seq1, int from1, const unsigned char* seq2,
                    int from2, int size, int* first_roll, int* second_roll,
                    int* same_roll, MA* ma, Feature* feature);
