// Seed-hit segments and the open chains that hold them (allocated with malloc,
// released with free).
#pragma once

// A run of seed hits on one diagonal: second-sequence positions pos-size .. pos-1.
struct tuple {
  tuple* next;
  int pos;   // exclusive end in the second sequence (relative to its record)
  int diag;  // second position - first position (+ diag_shift while in a chain)
  int size;
  unsigned id = 0;  // its number in the pool it was carved from (0: not from a pool)
};

// One open chain of the worker's open-chain list.
struct TupleList {
  TupleList* next;
  tuple* tuples;
};

tuple* CreateTuple(int pos, int diag, int size);
// Frees t and every tuple after it.
void FreeTuples(tuple* t);
TupleList* CreateTupleList();
