/*
 * Runs a scan's index look-ups in a reader thread and passes the hits on through a ring of
 * stretches. Both sides walk the ring in the same order, and `filled` says whose turn it is: the
 * reader writes a stretch at 0, the consumer reads it at 1. The consumer has to keep releasing
 * stretches until the reader can finish, or the join in EndHitFeed never returns.
 */
#include "seed/hit_feed.h"

#include <time.h>

#include "seed/scan_core.h"

namespace {

// CPU time of this thread, so waiting on a full ring does not count.
long long thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Fills one stretch with windows first .. end - 1 of st's record.
void fill(HitStretch& h, ScanState& st, KeyPipeline& keys, int record, int first, int end) {
  const int nbseeds = st.cfg.seeds.nbseeds;
  h.record = record;
  h.first = first;
  h.end = end;
  h.offsets.resize((size_t)(end - first) * nbseeds + 1);
  h.diagonals.clear();
  h.offsets[0] = 0;
  for (int sp = first; sp < end; sp++) {
    const int64_t* key = AdvanceKeyPipeline(keys, st, sp);
    for (int s = 0; s < nbseeds; s++) {
      if (key[s] >= 0) {
        const int* run = st.index[s].listcompress + st.index[s].first[key[s]];
        const int n = st.index[s].first[key[s] + 1] - st.index[s].first[key[s]];
        // Entries are window ends e1. With sp 100, span 12 and shift 50, top is 162 and entry 40
        // gives diagonal 122.
        const int top = sp + st.cfg.seeds.span[s] + st.shift;
        for (int j = 0; j < n; j++) h.diagonals.push_back(top - run[j]);
      }
      // Written for a negative key too, which makes its run empty.
      h.offsets[(size_t)(sp - first) * nbseeds + s + 1] = (int)h.diagonals.size();
    }
  }
}

// st is a copy, so s2 and L2 can change here without touching the caller's state; the index tables
// are still shared.
void read_ahead(HitFeed* feed, ScanState st, const unsigned char* s2data, int nbchunks2,
                const int* chunksize2, const int* chunkstart2) {
  const long long start = thread_cpu_us();
  int turn = 0;
  for (int c = 0; c < nbchunks2; c++) {
    st.s2 = s2data + chunkstart2[c];
    st.L2 = chunksize2[c];
    // One pipeline per record, carried across its stretches because each resumes at the window
    // where the last ended.
    KeyPipeline keys;
    // A record without windows still gets one (empty) stretch, so that the
    // chaining thread sees its end.
    for (int first = 0; first == 0 || first < st.L2; first += FEED_WINDOWS) {
      HitStretch& h = feed->ring[turn];
      h.filled.wait(1);
      fill(h, st, keys, c, first, std::min(st.L2, first + FEED_WINDOWS));
      // Pairs with the acquire in NextStretch, so the consumer sees the vectors complete.
      h.filled.store(1, std::memory_order_release);
      h.filled.notify_one();
      turn = (turn + 1) % FEED_STRETCHES;
    }
  }
  feed->reader_cpu_us = thread_cpu_us() - start;
}

}  // namespace

void StartHitFeed(HitFeed* feed, const ScanState& index_state, const unsigned char* s2data,
                  int nbchunks2, const int* chunksize2, const int* chunkstart2) {
  feed->reader = std::thread(read_ahead, feed, index_state, s2data, nbchunks2, chunksize2,
                             chunkstart2);
}

HitStretch& NextStretch(HitFeed* feed, int* turn) {
  HitStretch& h = feed->ring[*turn];
  h.filled.wait(0, std::memory_order_acquire);
  *turn = (*turn + 1) % FEED_STRETCHES;
  return h;
}

// The reader may overwrite the stretch at once, so the caller must be done with its contents.
void ReleaseStretch(HitStretch& h) {
  h.filled.store(0, std::memory_order_release);
  h.filled.notify_one();
}

void EndHitFeed(HitFeed* feed) {
  if (feed->reader.joinable()) feed->reader.join();
}
