// Alignment records (MA): what assembly produces and every later stage reads.
#pragma once

#include <cstdint>

struct tuple;
struct TupleList;

struct MA {
  MA* next;
  tuple* tuples;  // diagonals free of diag_shift
  int left1;
  int left2;
  int right1;
  int right2;
  int score;
  float entropy;
  float mutual_info;
  int mismatch_codon1[3];
  int transitions;
  int transversions;
  int gap_columns;
  int gap_bases1;
  int gap_bases2;
  int gap_opens1;
  int gap_opens2;
  int mismatch_codon2[3];
  int chunk1;
  int chunk2;
  int8_t reverse;
};
