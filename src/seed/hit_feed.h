// The index look-ups of a two-sequence scan done ahead, in a thread of
// their own: for every window of the second sequence, the run of index
// entries of each seed, copied in scan order into stretches that the
// chaining thread then reads in the same order. The look-ups depend on the
// index and the letters alone, never on the chaining, so the hits reach the
// chaining exactly as the scan's own look-ups would give them.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

struct ScanState;

// The entries of windows first .. end - 1 of one second-file record.
struct HitStretch {
  int record = 0;
  int first = 0;
  int end = 0;
  // Hits of window first + i, seed s: diagonals[offsets[i * nbseeds + s]
  // .. offsets[i * nbseeds + s + 1] - 1], in index order (ascending e1), as
  // diagonal e2 - e1 + shift with e2 the window's end. Given as diagonals,
  // the hits of later windows tell the chaining which slots they touch.
  std::vector<int> offsets;
  std::vector<int> diagonals;
  std::atomic<int> filled{0};
};

constexpr int FEED_STRETCHES = 4;
// Windows of one stretch: each stretch handed back may wake the reader, a
// system call for the chaining thread.
constexpr int FEED_WINDOWS = 2048;

struct HitFeed {
  HitStretch ring[FEED_STRETCHES];
  std::thread reader;
  long long reader_cpu_us = 0;  // written by the reader before it ends
};

// Starts the reader over records 0 .. nbchunks2 - 1 of the second sequence
// (the index, seeds and settings are those of `index_state`, which must
// outlive the feed).
void StartHitFeed(HitFeed* feed, const ScanState& index_state, const unsigned char* s2data,
                  int nbchunks2, const int* chunksize2, const int* chunkstart2);
// The next stretch, in order, once it is filled.
HitStretch& NextStretch(HitFeed* feed, int* turn);
// Gives a read stretch back to the reader.
void ReleaseStretch(HitStretch& stretch);
// Waits for the reader to end.
void EndHitFeed(HitFeed* feed);
