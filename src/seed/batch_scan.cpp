/*
 * Indexes a batch of first-file records together, scans each record of the second sequence once,
 * and routes every hit to the chaining state of the record it came from. An index entry packs the
 * record number above BATCH_POS_BITS and the window end below it, so one look-up serves the whole
 * batch. The states are readied and the indexes built once; then, for each second-file record, the
 * diagonals are reset before the scan, which ends with a final flush.
 */
#include "seed/batch_scan.h"

#include <vector>

#include "core/feature.h"
#include "seed/scan_core.h"

namespace {

// An entry is (r << BATCH_POS_BITS) | e1: this mask gives back e1 and the shift gives r. Were
// there 4 position bits, entry 37 would be record 2, window end 5.
constexpr int BATCH_POS_MASK = (1 << BATCH_POS_BITS) - 1;

// Progress dots and hand-over of every record of the batch at position
// `position` of the second sequence.
void HandOverAll(std::vector<ScanState>& st, BatchRecord* records, int position, int total,
                 int final, CpuClocks* clocks) {
  charge_cpu(clocks, &clocks->chain);
  for (size_t r = 0; r < st.size(); r++) {
    Feature* f = records[r].feature;
    ShowProgress(position, total, st[r].cfg.dot_budget, f);
    FlushTupleLists(st[r].s1, st[r].L1, st[r].s2, st[r].L2, final, st[r].cfg.chain_span, f,
                    *st[r].sink);
    st[r].sink->handed_over();
  }
  charge_cpu(clocks, &clocks->align);
}

// Scans one record of the second sequence (all.s2, all.L2) for the whole
// batch. `all` holds the batch's indexes; st[r] the chaining state of
// record r.
void ScanBatchRecord(ScanState& all, std::vector<ScanState>& st, BatchRecord* records,
                     int progress_base, int progress_total, CpuClocks* clocks) {
  KeyPipeline keys;
  // Invariant: every hit of a window starting before sp has been chained or
  // recorded in its own record's state; within one record, hits arrive in
  // the order of its own scan (window, then seed, then ascending e1).
  for (int sp = 0; sp < all.L2; sp++) {
    const int64_t* key = AdvanceKeyPipeline(keys, all, sp);
    for (int s = 0; s < all.cfg.seeds.nbseeds; s++) {
      // A negative key has no run, and would index `first` before its start.
      if (key[s] < 0) continue;
      const int w = all.cfg.seeds.span[s];
      const int e2 = sp + w;
      const int* run = all.index[s].listcompress + all.index[s].first[key[s]];
      const int n = all.index[s].first[key[s] + 1] - all.index[s].first[key[s]];
      // Computes the diagonal e2 - e1 + shift of a coming hit, after moving that record's window
      // to sp as the hit itself will do.
      auto prefetch = [&](int entry) {
        ScanState& r = st[entry >> BATCH_POS_BITS];
        FollowWindow(r, sp);
        PrefetchSlots<ScanKind::Two>(r, e2 - (entry & BATCH_POS_MASK) + r.shift);
      };
      // Primes the first PREFETCH_AHEAD entries; the loop below asks for the one that far ahead,
      // so each entry is requested once. A shorter run is covered here entirely.
      for (int j = 0; j < n && j < PREFETCH_AHEAD; j++) prefetch(run[j]);
      for (int j = 0; j < n; j++) {
        if (j + PREFETCH_AHEAD < n) prefetch(run[j + PREFETCH_AHEAD]);
        const int r = run[j] >> BATCH_POS_BITS;
        Feature* f = records[r].feature;
        f->chains.scan_pos = sp;
        FollowWindow(st[r], sp);
        ProcessHit<ScanKind::Two>(st[r], run[j] & BATCH_POS_MASK, e2, w, f);
      }
    }
    // Window 0 qualifies too, so the first hand-over comes right after it.
    if (sp % HANDOVER_PERIOD == 0) {
      // Elsewhere scan_pos moves only when a record gets a hit, so records without recent hits
      // must be brought up to sp before their lists are flushed.
      for (size_t r = 0; r < st.size(); r++) records[r].feature->chains.scan_pos = sp;
      HandOverAll(st, records, progress_base + sp, progress_total, 0, clocks);
    }
  }
  for (size_t r = 0; r < st.size(); r++) records[r].feature->chains.scan_pos = all.L2;
  HandOverAll(st, records, progress_base + all.L2, progress_total, 1, clocks);
}

}  // namespace

void ScanBatch(BatchRecord* records, int count, const unsigned char* s2data, int s2total,
               int nbchunks2, const int* chunksize2, const int* chunkstart2,
               const ScanSettings& settings, KeyTableSpace* space, CpuClocks* clocks) {
  clocks->mark = cpu_clock_us();
  std::vector<ScanState> st(count);
  std::vector<BatchLetters> letters(count);
  for (int r = 0; r < count; r++) {
    Feature* f = records[r].feature;
    ReadyScanState(st[r], ScanKind::Two, records[r].s1, records[r].L1, records[r].L1, settings, f,
                   *records[r].sink);
    st[r].cfg.dot_budget = records[r].dot_budget;
    st[r].used_cap = UsedCap(st[r]);
    st[r].used = DiagUsedList(&f->diag_tables, st[r].used_cap);
    letters[r] = {records[r].s1, records[r].L1};
  }
  // Only the look-up side of this state is filled: settings, indexes and the current s2 and L2.
  // Chaining happens in st.
  ScanState all{};
  all.cfg = settings;
  // Counted per record, since trimming judges a key by its occurrences within each record, not in
  // the whole batch.
  std::vector<int64_t> removed(count, 0);
  const KeyTableLimits limits{settings.trim, settings.max_occ, settings.scanned_letters};
  for (int s = 0; s < settings.seeds.nbseeds; s++)
    all.index[s] = BuildBatchKeyTable(letters.data(), count, settings.seeds, s, limits, &space[s],
                                      removed.data());
  for (int r = 0; r < count; r++) records[r].feature->counters.nb_keys_removed += removed[r];
  charge_cpu(clocks, &clocks->preproc);

  for (int c = 0; c < nbchunks2; c++) {
    all.s2 = s2data + chunkstart2[c];
    all.L2 = chunksize2[c];
    for (int r = 0; r < count; r++) {
      records[r].feature->chunk2 = c;
      ResetDiagonals(st[r]);
      st[r].s2 = all.s2;
      st[r].L2 = all.L2;
    }
    ScanBatchRecord(all, st, records, chunkstart2[c], s2total, clocks);
    // The next round sets chunk2 again, so this lasts only after the final record, leaving it
    // equal to nbchunks2.
    for (int r = 0; r < count; r++) records[r].feature->chunk2 += 1;
  }
  for (int r = 0; r < count; r++) CloseScanState(st[r], records[r].feature);
}
