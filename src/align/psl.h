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

// The three gapped stretches (arguments as in traceback.h), updating the walk
// state: the current block's starts, its size so far and the blocks begun.
// Each returns 0.
int left_alignment_SG_PSL_Border(const unsigned char* seq1, int from1, int len1,
                                 const unsigned char* seq2, int from2, int len2,
                                 int* start1, int* start2, int* block_size,
                                 int* block_count, int kind);
int alignment_SG_PSL_Border_noflush(const unsigned char* seq1, int from1, int len1,
                                    const unsigned char* seq2, int from2, int len2,
                                    int* start1, int* start2, int* block_size,
                                    int* block_count, int kind);
int right_alignment_SG_PSL_Border(const unsigned char* seq1, int from1, int len1,
                                  const unsigned char* seq2, int from2, int len2,
                                  int* start1, int* start2, int* block_size,
                                  int* block_count, int kind);
