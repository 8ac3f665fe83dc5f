// The two-sequence scan, the chaining of hits and the hand-over to assembly.
#include "seed/scan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/fatal.h"
#include "core/feature.h"
#include "seed/key_lists.h"
#include "seed/hit_feed.h"
#include "seed/scan_core.h"

int* gv_delta_shift = nullptr;

void initialise_deltashift(int delta) {
  if (gv_delta_shift) return;
  const int n = delta >= 0 ? 2 * delta + 1 : 1;
  gv_delta_shift = (int*)std::malloc((size_t)n * sizeof(int));
  if (!gv_delta_shift) allocation_error("gv_delta_shift", "\"initialise_deltashift\"()");
  gv_delta_shift[0] = 0;
  for (int i = 1; i < n; i++) gv_delta_shift[i] = (i % 2 ? -1 : 1) * ((i + 1) / 2);
}

void StartChain(tuple* t, Feature* feature) {
  TupleList* cell = PoolCell(feature->tuple_pool);
  cell->tuples = t;
  feature->chains.tuple_last->next = cell;
  feature->chains.tuple_last = cell;
}

void FreeTupleListCell(TupleList*& cur, TupleList* prev, TupleList*& last) {
  TupleList* next = cur->next;
  prev->next = next;
  FreeTuples(cur->tuples);
  if (last == cur) last = prev;
  std::free(cur);
  cur = next;
}

// FreeTupleListCell for the cells and tuples of the context's pool.
static void ReleaseTupleListCell(TuplePool* pool, TupleList*& cur, TupleList* prev,
                                 TupleList*& last) {
  TupleList* next = cur->next;
  prev->next = next;
  PoolReleaseTuples(pool, cur->tuples);
  if (last == cur) last = prev;
  PoolReleaseCell(pool, cur);
  cur = next;
}

// A chain is still open while one of its tuples ends at or after `limit`.
static bool ChainOpen(const TupleList* cell, int limit) {
  for (const tuple* t = cell->tuples; t; t = t->next)
    if (t->pos >= limit) return true;
  return false;
}

// The diagonal slots that point into a chain handed over become none.
static void ClearChainSlots(const TupleList* cell, Feature* feature) {
  TupleSlots* slots = feature->chains.last_tuple_ptr_with_diag;
  if (!slots) return;
  for (const tuple* t = cell->tuples; t; t = t->next) ClearSlotTuple(slots, t->diag, t->id);
}

// Requests the slots of the next chain while the current one is assembled.
[[gnu::always_inline]] static inline void PrefetchChainSlots(const TupleList* cell, const Feature* feature) {
  if (!cell || !feature->chains.last_tuple_ptr_with_diag) return;
  for (const tuple* t = cell->tuples; t; t = t->next)
    PrefetchSlotTuple(*feature->chains.last_tuple_ptr_with_diag, t->diag);
}

// The chains of a flush were built long before: the cell and first tuple of
// the chain FLUSH_AHEAD further on are asked for from memory while the
// current one is looked at.
constexpr int FLUSH_AHEAD = 8;
[[gnu::always_inline]] static inline void StepAhead(TupleList*& ahead) {
  if (!ahead) return;
  ahead = ahead->next;
  if (!ahead) return;
  __builtin_prefetch(ahead->next);
  __builtin_prefetch(ahead->tuples);
}

void FlushTupleLists(const unsigned char* s1, int L1, const unsigned char* s2, int L2, int final,
                     int chain_span, Feature* feature, ChainSink& sink) {
  // A periodic flush never reaches the newest chain.
  TupleList* stop = final ? nullptr : feature->chains.tuple_last;
  const int limit = feature->chains.scan_pos - chain_span;
  int strikes = 5;
  TupleList* prev = nullptr;
  TupleList* cur = feature->chains.tuple_first;
  TupleList* ahead = cur;
  for (int i = 0; i < FLUSH_AHEAD; i++) StepAhead(ahead);
  while (cur && cur != stop) {
    StepAhead(ahead);
    if (!cur->tuples || (!final && ChainOpen(cur, limit))) {
      if (cur->tuples && --strikes == 0) return;
      prev = cur;
      cur = cur->next;
      continue;
    }
    feature->counters.nb_align_tested += 1;
    if (cur->next && cur->next->next) sink.coming(cur->next->next, s1, s2);
    PrefetchChainSlots(cur->next, feature);
    ClearChainSlots(cur, feature);
    sink.take(cur, s1, L1, s2, L2);
    ReleaseTupleListCell(feature->tuple_pool, cur, prev, feature->chains.tuple_last);
  }
}

void ShowProgress(int position, int total, int budget, Feature* feature) {
  while (feature->dots_done < budget &&
         (int64_t)feature->dots_done * total < (int64_t)position * budget) {
    std::fputc('.', stderr);
    std::fflush(nullptr);
    feature->dots_done += 1;
  }
}

void AgeOut(ScanState& st, int sp) {
  const uint16_t floor = (uint16_t)(sp - st.age_floor);
  const int16_t limit = (int16_t)st.age_floor;
  uint16_t* pos = st.pos16;
  int i = 0;
#if defined(__SSE2__)
  // Eight slots at a time: age sp - entry in 16 bits, past the limit ->
  // the floor.
  const __m128i at = _mm_set1_epi16((short)sp), past = _mm_set1_epi16(limit),
                to = _mm_set1_epi16((short)floor);
  for (; i + 8 <= st.slots; i += 8) {
    __m128i* p = reinterpret_cast<__m128i*>(pos + i);
    const __m128i x = _mm_loadu_si128(p);
    const __m128i old = _mm_cmpgt_epi16(_mm_sub_epi16(at, x), past);
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(old, to), _mm_andnot_si128(old, x)));
  }
#endif
  for (; i < st.slots; i++)
    if ((int16_t)(uint16_t)(sp - pos[i]) > limit) pos[i] = floor;
}

bool CompactFits(int L1, const ScanSettings& settings, int nbchunks2, int64_t s2total) {
  int max_span = 0;
  for (int s = 0; s < settings.seeds.nbseeds; s++) max_span = std::max(max_span, settings.seeds.span[s]);
  return !settings.wide_table && settings.hit_criterion != 1 && settings.rho >= 0 &&
         settings.rho + max_span + 2 < 16384 &&
         (int64_t)nbchunks2 * DiagSlots(ScanKind::Two, L1, settings) <= s2total;
}

void ResetDiagonals(ScanState& st) {
  if (st.pos16) {
    // A new record: every slot stands for an end age_floor before its start.
    std::fill(st.pos16, st.pos16 + st.slots, (uint16_t)(0 - st.age_floor));
  } else if (st.nused < st.used_cap) {
    // The slots lie scattered over the tables: each is asked for some
    // entries ahead, so that the clears overlap.
    constexpr int AHEAD = 16;
    for (int u = st.nused - 1; u >= 0; u--) {
      if (u >= AHEAD) {
        __builtin_prefetch(&st.pos[st.used[u - AHEAD]], 1);
      }
      st.pos[st.used[u]] = -1;
    }
  } else {
    for (int i = 0; i < st.slots; i++) st.pos[i] = -1;
  }
  ClearTupleSlots(st.tuples);  // empty already once every chain was handed over
  st.nused = 0;
  st.base = 0;  // the next record's windows start at 0
}

// ScanTwoSequences with the look-ups done ahead by `feed`: record by
// record, stretch by stretch, the same hits in the same order as
// ScanRecord, with the same hand-overs.
template <class E>
static void ScanFedRecords(ScanState& st, HitFeed* feed, const unsigned char* s2data, int s2total,
                           int nbchunks2, const int* chunksize2, const int* chunkstart2,
                           Feature* f) {
  const int nbseeds = st.cfg.seeds.nbseeds;
  int turn = 0;
  for (int c = 0; c < nbchunks2; c++) {
    f->chunk2 = c;
    ResetDiagonals(st);
    st.s2 = s2data + chunkstart2[c];
    st.L2 = chunksize2[c];
    for (bool last = false; !last;) {
      HitStretch& h = NextStretch(feed, &turn);
      // The stretch's hits are taken in order from one array, so the slots
      // of the hit PREFETCH_AHEAD further on are asked for across runs and
      // windows alike.
      const int* diag = h.diagonals.data();
      const int nhits = (int)h.diagonals.size();
      for (int j = 0; j < nhits && j < PREFETCH_AHEAD; j++)
        PrefetchSlots<ScanKind::Two>(ViewOf<E>(st), diag[j]);
      for (int sp = h.first; sp < h.end; sp++) {
        f->chains.scan_pos = sp;
        FollowWindow(st, sp);
        if constexpr (sizeof(E) != sizeof(int))
          if (sp % HANDOVER_PERIOD == 0) AgeOut(st, sp);
        const HitView<E> v = ViewOf<E>(st);
        const int* at = h.offsets.data() + (size_t)(sp - h.first) * nbseeds;
        for (int s = 0; s < nbseeds; s++) {
          const int w = st.cfg.seeds.span[s];
          const int e2 = sp + w;
          for (int j = at[s]; j < at[s + 1]; j++) {
            if (j + PREFETCH_AHEAD < nhits) PrefetchSlots<ScanKind::Two>(v, diag[j + PREFETCH_AHEAD]);
            ProcessHitIn<ScanKind::Two>(v, st, e2 + v.shift - diag[j], e2, w, sp, f);
          }
        }
        if (sp % HANDOVER_PERIOD == 0) HandOver(st, chunkstart2[c] + sp, s2total, 0, f);
      }
      last = h.end >= st.L2;
      ReleaseStretch(h);
    }
    f->chains.scan_pos = st.L2;
    HandOver(st, chunkstart2[c] + st.L2, s2total, 1, f);
    f->chunk2 += 1;
  }
}

int ScanTwoSequences(const unsigned char* s1, int L1, const unsigned char* s2data, int s2total,
                     int nbchunks2, const int* chunksize2, const int* chunkstart2,
                     const ScanSettings& settings, Feature* feature, ChainSink& sink) {
  ScanState st;
  const bool compact = CompactFits(L1, settings, nbchunks2, s2total);
  BeginScan(st, ScanKind::Two, s1, L1, L1, settings, feature, sink, compact);
  st.used_cap = UsedCap(st);
  st.used = DiagUsedList(&feature->diag_tables, st.used_cap);
  if (settings.read_ahead) {
    HitFeed* feed = new HitFeed;
    StartHitFeed(feed, st, s2data, nbchunks2, chunksize2, chunkstart2);
    if (compact)
      ScanFedRecords<uint16_t>(st, feed, s2data, s2total, nbchunks2, chunksize2, chunkstart2, feature);
    else
      ScanFedRecords<int>(st, feed, s2data, s2total, nbchunks2, chunksize2, chunkstart2, feature);
    EndHitFeed(feed);
    feature->cpu.chain += feed->reader_cpu_us;
    delete feed;
    EndScan(st, feature);
    return 0;
  }
  for (int c = 0; c < nbchunks2; c++) {
    feature->chunk2 = c;
    ResetDiagonals(st);
    st.s2 = s2data + chunkstart2[c];
    st.L2 = chunksize2[c];
    if (compact)
      ScanRecord<ScanKind::Two, uint16_t>(st, chunkstart2[c], s2total, feature);
    else
      ScanRecord<ScanKind::Two>(st, chunkstart2[c], s2total, feature);
    feature->chunk2 += 1;
  }
  EndScan(st, feature);
  return 0;
}

void HandOver(ScanState& st, int position, int total, int final, Feature* feature) {
  ShowProgress(position, total, st.cfg.dot_budget, feature);
  charge_cpu(&feature->cpu, &feature->cpu.chain);
  FlushTupleLists(st.s1, st.L1, st.s2, st.L2, final, st.cfg.chain_span, feature, *st.sink);
  st.sink->handed_over();
  charge_cpu(&feature->cpu, &feature->cpu.align);
}

// Smallest 2^k - 1 (k >= 1) above `need`.
static int MaskAbove(int64_t need) {
  int64_t mask = 1;
  while (mask <= need) mask = mask * 2 + 1;
  return (int)mask;
}

int DiagSlots(ScanKind kind, int L1, const ScanSettings& cfg) {
  const int64_t floor = cfg.diag_mask_floor;
  if (kind == ScanKind::SelfForward)
    return MaskAbove(std::max((int64_t)L1 + 16388 + cfg.rho + cfg.delta, floor)) + 1;
  int max_span = 0;
  for (int s = 0; s < cfg.seeds.nbseeds; s++) max_span = std::max(max_span, cfg.seeds.span[s]);
  const int64_t need =
      std::max((int64_t)L1 + cfg.rho + std::max(cfg.delta, 0) + max_span + 1, floor);
  return (int)((need + 64) / 64 * 64);
}

int UsedCap(const ScanState& st) { return std::min(DIAG_USED_SIZE, st.slots); }

void ReadyScanState(ScanState& st, ScanKind kind, const unsigned char* s1, int L1, int shift,
                    const ScanSettings& settings, Feature* feature, ChainSink& sink,
                    bool compact) {
  st.cfg = settings;
  feature->chains.tuple_first = feature->chains.tuple_last = CreateTupleList();
  feature->diag_shift = shift;
  st.s1 = s1;
  st.L1 = L1;
  st.s2 = nullptr;
  st.L2 = 0;
  st.shift = shift;
  st.slots = DiagSlots(kind, L1, st.cfg);
  st.mask = st.slots - 1;  // the forward self scan's slots are a power of two
  st.base = 0;
  st.used = nullptr;
  st.nused = 0;
  st.used_cap = 0;
  st.sink = &sink;
  if (compact) {
    ReadyCompactTable(&feature->diag_tables, (size_t)st.slots);
    st.pos = nullptr;
    st.pos16 = feature->diag_tables.pos16;
    st.age_floor = st.cfg.rho + 1;  // filled by ResetDiagonals at each record's start
  } else {
    ReadyDiagTables(&feature->diag_tables, (size_t)st.slots);
    st.pos = feature->diag_tables.pos;
    st.pos16 = nullptr;
  }
  st.tuples = &feature->diag_tables.tuples;
  feature->chains.diag_slots = (unsigned)st.slots;
  feature->chains.last_tuple_pos_with_diag = st.pos;
  feature->chains.last_tuple_ptr_with_diag = st.tuples;
}

void BeginScan(ScanState& st, ScanKind kind, const unsigned char* s1, int L1, int shift,
               const ScanSettings& settings, Feature* feature, ChainSink& sink, bool compact) {
  feature->cpu.mark = cpu_clock_us();
  // The indexes first: their building space is given back before the
  // diagonal tables take theirs.
  CreateKeyLists(settings.seeds.nbseeds, st.index, feature->pool, feature,
                 [&](int s, int64_t* keys_removed) {
                   return CreateKeyListIn(s1, L1, settings.seeds, s, settings.trim, settings.max_occ,
                                          settings.scanned_letters, &feature->key_tables[s], keys_removed);
                 });
  ReadyScanState(st, kind, s1, L1, shift, settings, feature, sink, compact);
  charge_cpu(&feature->cpu, &feature->cpu.preproc);
}

void CloseScanState(ScanState& st, Feature* feature) {
  feature->chains.last_tuple_pos_with_diag = nullptr;
  feature->chains.last_tuple_ptr_with_diag = nullptr;
  // The tables are left clear for the next scan: the slots recorded in the
  // last record, or (list overflowed, or a self scan without list) all of
  // this scan's slots.
  if (!st.used) st.nused = st.used_cap = 0;
  ResetDiagonals(st);
  // Only the sentinel cell is left after the final flush.
  std::free(feature->chains.tuple_first);
  feature->chains.tuple_first = feature->chains.tuple_last = nullptr;
}

void EndScan(ScanState& st, Feature* feature) {
  CloseScanState(st, feature);
  for (int s = 0; s < st.cfg.seeds.nbseeds; s++) FreeKeyList(&st.index[s]);
}
