// Where the scan hands each finished chain: the seam between hit chaining and
// the stage that turns chains into alignments.
#pragma once

struct TupleList;

struct ChainSink {
  // Consumes every tuple of `cell` (the cell is left empty). s1/L1: the
  // indexed sequence; s2/L2: the record being scanned. The tuples come from
  // the scanning context's pool (core/tuple_pool.h): a tuple dropped goes
  // back to a pool, never to free().
  virtual void take(TupleList* cell, const unsigned char* s1, int L1, const unsigned char* s2,
                    int L2) = 0;
  // Called after each hand-over, before the scan goes on.
  virtual void handed_over() {}
  // A hint: `cell` may be handed over soon (it need not be); a sink that
  // reads its letters at once may ask for them now.
  virtual void coming(const TupleList* cell, const unsigned char* s1, const unsigned char* s2) {
    (void)cell, (void)s1, (void)s2;
  }

 protected:
  ~ChainSink() = default;
};
