// PSL block lists of an alignment: blocks are maximal runs of pair columns.
#pragma once

struct MA;

// Field printed by alignment_SG_PSL_MA.
enum PslKind {
  PSL_FIRST_STARTS = 1,   // "%ld," per block: first-sequence start
  PSL_SECOND_STARTS = 2,  // "%ld," per block: second-sequence start
  PSL_BLOCK_SIZES = 3,    // "%ld," per block: size in columns
  PSL_BLOCK_COUNT = 4,    // "%ld": number of blocks
};

// Walks ma over the letters of its two records and prints the field of kind
// to the result stream. offset is added to first-sequence tuple positions.
// Returns 0.
int alignment_SG_PSL_MA(const unsigned char* seq1, const unsigned char* seq2,
                        int offset, const MA* ma, int kind);
