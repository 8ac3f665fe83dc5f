// Parallel assembly of the chains of one scan. The scan hands each finished
// chain over in scan order; workers of a pool assemble chains ahead of their
// turn, and the scan thread commits the results in hand-over order into its
// context, so the alignment list, the counters and the messages are those of
// assembling every chain in the scan thread at its hand-over.
//
// The output limit (-O) makes the order matter: a commit may raise the
// context's threshold. A chain assembled ahead is kept only when its commit
// finds the threshold it was assembled under, and its candidates cannot
// raise it; otherwise it is assembled again at its turn from a copy kept
// for that, under the context's own state.
#pragma once

#include <cstdint>

#include "core/chain_sink.h"

struct AssemblyLine;
struct Feature;
struct WorkPool;
struct tuple;

// A line for the scan running in `owner` over the first sequence s1[0 .. L1-1].
AssemblyLine* StartAssemblyLine(WorkPool* pool, Feature* owner, const unsigned char* s1, int L1);

// Takes the chain `tuples` over (a chain handed over by the scan, tuples
// still carrying the scan's diag_shift) for assembly against the second
// sequence record s2[0 .. L2-1], the record owner->chunk2.
void HandChainToLine(AssemblyLine* line, tuple* tuples, const unsigned char* s2, int L2);

// Commits the finished chains at the front of the line without waiting.
void CommitReadyChains(AssemblyLine* line);

// Commits every chain handed over, running queued work while it waits.
void CommitAllChains(AssemblyLine* line);

// Whether a chain not yet committed could still raise the owner's threshold:
// the largest class count plus the tuples not yet committed (each candidate
// needs one) passes the output limit.
bool ThresholdMayRise(const AssemblyLine* line);

// Commits every chain and frees the line.
void EndAssemblyLine(AssemblyLine* line);

// The line as the scan's chain sink. After each hand-over the chains
// finished by then are committed; when the scan reads the threshold (lone
// hits extended under -c 1) and a chain not yet committed could raise it,
// every chain is committed before the scan goes on.
struct LineSink final : ChainSink {
  LineSink(AssemblyLine* l, bool reads_threshold) : line(l), scan_reads_threshold(reads_threshold) {}
  void take(TupleList* cell, const unsigned char* s1, int L1, const unsigned char* s2,
            int L2) override;
  void handed_over() override;
  AssemblyLine* line;
  bool scan_reads_threshold;
};
