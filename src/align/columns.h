// The columns of a finished alignment as one list, for the consumers that
// need them all at once (the standard result forms).
#pragma once

#include <vector>

#include "align/traceback.h"

struct MA;

// Every column of ma in sequence order, walked as the PSL blocks, the
// statistics and the alignment text walk it. seq1 and seq2 are the letters
// of ma's first-file record (its reverse complement when reverse) and of its
// second-file record.
std::vector<AlignmentColumn> alignment_columns(const unsigned char* seq1,
                                               const unsigned char* seq2, const MA* ma);
