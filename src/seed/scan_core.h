// Internals shared by the scans: the per-scan tables and the hit loop.
#pragma once

#include <algorithm>

#include "align/ungapped.h"
#include "core/feature.h"
#include "seed/key_list.h"
#include "seed/scan.h"
#include "seed/seed_key.h"

constexpr int DIAG_USED_SIZE = 65535;  // entries of last_chunk_diag_used
constexpr int HANDOVER_PERIOD = 16384;

// Two: records of a second sequence against a first-file record.
// SelfReverse: a sequence against its reverse complement (e1 + e2 < L).
// SelfForward: a sequence against itself (e1 < e2 - tandem_distance).
enum class ScanKind { Two, SelfReverse, SelfForward };

struct ScanState {
  const unsigned char* s1;  // indexed sequence
  int L1;
  const unsigned char* s2;  // record being scanned
  int L2;
  int shift;  // diag_shift
  // Diagonal d has slot d mod slots. The forward self scan has a power of
  // two of slots, `mask` = slots - 1; the other scans keep `base`, a
  // multiple of `slots` no more than one table behind the window start, so
  // that the slot of any diagonal live at the window is d - base, less
  // `slots` when past the end.
  int mask;
  int slots;
  int base;
  int* pos;   // last_tuple_pos_with_diag
  TupleSlots* tuples;  // last_tuple_ptr_with_diag: tuple ids in the context's pool, by diagonal
  int* used;    // last_chunk_diag_used (two-sequence scan only), by slot
  int nused;
  // Entries of `used`: 65535, or the slots when fewer. Clearing the listed
  // slots or every slot leaves the same clear tables, so a list that fills
  // up only means the next reset clears them all.
  int used_cap;
  KeyList index[MAX_SEEDS];
  ChainSink* sink;  // where finished chains go
  ScanSettings cfg;
};

// Diagonal slots of a scan of kind `kind` over an indexed sequence of L1 letters.
// The two-sequence and the reverse self scans touch, while the window starts
// at sp, only diagonals in [sp + min_span, sp + L1], and the hit a slot
// records never ends past its own diagonal. With more than L1 + rho slots,
// a slot shared with an older diagonal thus holds only a hit too far behind
// to pass any partner test, and the newer diagonal sharing it is not reached
// before the older one is left behind: the tables act as one slot per
// diagonal, as any larger tables would. The forward self scan keeps the
// diagonals near 0 live throughout and gets a slot for every diagonal.
int DiagSlots(ScanKind kind, int L1, const ScanSettings& cfg);

// Open-chain list, indexes and diagonal tables; charges cpu_preproc.
void BeginScan(ScanState& st, ScanKind kind, const unsigned char* s1, int L1, int shift,
               const ScanSettings& settings, Feature* feature, ChainSink& sink);
void EndScan(ScanState& st, Feature* feature);
// The parts of BeginScan and EndScan besides the indexes: open-chain list
// and diagonal tables of one indexed sequence.
void ReadyScanState(ScanState& st, ScanKind kind, const unsigned char* s1, int L1, int shift,
                    const ScanSettings& settings, Feature* feature, ChainSink& sink);
void CloseScanState(ScanState& st, Feature* feature);
// Entries of the recorded-diagonal list of a two-sequence scan state.
int UsedCap(const ScanState& st);
// Clears the slots of the diagonals recorded in the last record, or the whole
// tables when the record list overflowed.
void ResetDiagonals(ScanState& st);
// Appends a new chain holding t after feature->chains.tuple_last.
void StartChain(tuple* t, Feature* feature);
// Progress dots, then the hand-over with its CPU charging.
void HandOver(ScanState& st, int position, int total, int final, Feature* feature);

// Slot of a diagonal within rho + delta + the spans of the window.
template <ScanKind K>
[[gnu::always_inline]] inline int SlotOf(const ScanState& st, int d) {
  if constexpr (K == ScanKind::SelfForward) {
    return d & st.mask;
  } else {
    int x = d - st.base;
    if (x >= st.slots) x -= st.slots;
    if (x < 0) x += st.slots;
    return x;
  }
}

// Moves `base` along with the window start sp.
inline void FollowWindow(ScanState& st, int sp) {
  while (sp - st.base >= st.slots) st.base += st.slots;
}

template <ScanKind K>
inline void RecordHit(ScanState& st, int d, int e2) {
  const int slot = SlotOf<K>(st, d);
  st.pos[slot] = e2;
  if constexpr (K == ScanKind::Two)
    if (st.nused < st.used_cap) st.used[st.nused++] = slot;
}

// Whether no slot of d - delta .. d + delta holds a hit within rho behind
// e2, the case of most hits. When d lies in FindPartner's lo..hi, every
// clamped neighbour it walks lies in this window, so a window whose largest
// entry is below both 0 and e2 - rho holds no partner: one plain maximum
// replaces the ordered walk.
template <ScanKind K>
inline bool NoRecentHit(const ScanState& st, int d, int e2) {
  const int a = SlotOf<K>(st, d) - st.cfg.delta;
  if (a < 0 || a + 2 * st.cfg.delta >= st.slots) return false;  // the window wraps: take the walk
  const int* w = st.pos + a;
  int m0 = w[2 * st.cfg.delta], m1 = -1;  // two chains of maxima
  for (int i = 0; i + 1 < 2 * st.cfg.delta + 1; i += 2) {
    m0 = std::max(m0, w[i]);
    m1 = std::max(m1, w[i + 1]);
  }
  return std::max(m0, m1) < std::max(0, e2 - st.cfg.rho);
}

// The first diagonal, in gv_delta_shift order, whose last hit is within rho
// behind (e1, e2) in both sequences, or -1.
template <ScanKind K>
inline int FindPartner(const ScanState& st, int d, int e2, int scan_pos) {
  const int lo = K == ScanKind::SelfForward ? 0 : e2;
  const int hi = K == ScanKind::SelfForward ? scan_pos : scan_pos + st.L1;
  if (d >= lo && d <= hi && NoRecentHit<K>(st, d, e2)) return -1;
  const int v = st.pos[SlotOf<K>(st, d)];
  if (v >= 0 && v >= e2 - st.cfg.rho) return d;
  for (int i = 1; i <= 2 * st.cfg.delta; i++) {
    const int dd = std::clamp(d + st.cfg.delta_shift[i], lo, hi);
    const int w = st.pos[SlotOf<K>(st, dd)];
    if (w >= 0 && w >= e2 - st.cfg.rho && w - dd >= e2 - d - st.cfg.rho) return dd;
  }
  return -1;
}

// Adds the hit (diagonal d, S2 end e2, window length w) to the chain of the
// partner diagonal p, starting that chain when p has none.
template <ScanKind K>
inline void ChainHit(ScanState& st, int p, int d, int e2, int w, Feature* f) {
  const unsigned id = SlotTuple(*st.tuples, p);
  tuple* t;
  if (id) {
    t = PoolTupleAt(f->tuple_pool, id);
  } else {
    f->counters.nb_chains_built += 1;
    t = PoolTuple(f->tuple_pool, st.pos[SlotOf<K>(st, p)], p, st.cfg.min_span);
    StartChain(t, f);
    SetSlotTuple(st.tuples, p, t->id);
  }
  tuple* last = t;
  for (tuple* x = t; x; x = x->next) {
    last = x;
    if (x->diag == d && e2 - x->pos <= w + 1) {
      if (e2 - x->pos < 0) return;  // behind the tuple: ignored
      x->size += e2 - x->pos;
      x->pos = e2;
      RecordHit<K>(st, d, e2);
      return;
    }
  }
  tuple* n = PoolTuple(f->tuple_pool, e2, d, w);
  last->next = n;
  SetSlotTuple(st.tuples, d, n->id);
  RecordHit<K>(st, d, e2);
}

// -c 1: a hit without partner is extended alone and starts a chain when it
// scores above the threshold.
template <ScanKind K>
inline void SingleHit(ScanState& st, int d, int e1, int e2, Feature* f) {
  f->counters.nb_single_hit_tests += 1;
  int left, right, start, end;
  ExtendSingleHit(st.s1, st.L1, st.s2, st.L2, e1, e2, st.cfg.xdrop, st.cfg.matrix, left, right,
                  start, end);
  if (left + right > f->min_score) {
    f->counters.nb_single_hit_ext += 1;
    f->counters.nb_chains_built += 1;
    tuple* t = PoolTuple(f->tuple_pool, end, d, end - start);
    StartChain(t, f);
    SetSlotTuple(st.tuples, d, t->id);
    RecordHit<K>(st, d, end);
  } else {
    ClearSlotTuple(st.tuples, d);
    RecordHit<K>(st, d, e2);
  }
}

template <ScanKind K>
inline void ProcessHit(ScanState& st, int e1, int e2, int w, Feature* f) {
  const int d = e2 - e1 + st.shift;
  const int p = st.cfg.delta >= 0 ? FindPartner<K>(st, d, e2, f->chains.scan_pos) : -1;
  const int seen_from = K == ScanKind::Two ? e2 : f->chains.scan_pos;
  const int v = st.pos[SlotOf<K>(st, d)];
  if (p >= 0) {
    ChainHit<K>(st, p, d, e2, w, f);
  } else if (st.cfg.hit_criterion == 1 && !(v >= 0 && v >= seen_from - st.cfg.rho)) {
    SingleHit<K>(st, d, e1, e2, f);
  } else {
    ClearSlotTuple(st.tuples, d);  // waits for a partner
    RecordHit<K>(st, d, e2);
  }
  f->counters.nb_single_hit += 1;
}

// Whether the index entry e1 is kept for the S2 window ending at e2; runs are
// ascending in e1, so the first entry that fails ends the run.
template <ScanKind K>
inline bool KeepHit(const ScanState& st, int e1, int e2) {
  if constexpr (K == ScanKind::SelfReverse) return e1 < st.L1 - e2;
  if constexpr (K == ScanKind::SelfForward) return e1 < e2 - st.cfg.tandem_distance;
  return true;
}

// Hits of a run land on scattered diagonals: their slots are requested from
// memory some hits ahead so that the loads overlap.
constexpr int PREFETCH_AHEAD = 16;
template <ScanKind K>
[[gnu::always_inline]] inline void PrefetchSlots(const ScanState& st, int d) {
  __builtin_prefetch(&st.pos[SlotOf<K>(st, d - st.cfg.delta)]);
  __builtin_prefetch(&st.pos[SlotOf<K>(st, d + st.cfg.delta)]);
  PrefetchSlotTuple(*st.tuples, d);
}

// Keys of the S2 windows are computed KEY_LEAD windows ahead of the scan, so
// that their index entries are already on their way from memory when the
// scan reaches them. Both stages only read; the keys are those of
// ComputeSeedKey.
constexpr int KEY_LEAD = 16;
constexpr int KEY_RING = 2 * KEY_LEAD;  // a power of two
struct KeyPipeline {
  KeyScanner scanner;  // stands at the window KEY_LEAD ahead of the scan
  // Index slot of each window's key; -1: no key, the window does not fit, or
  // the first sequence has no window with that key.
  int64_t key[KEY_RING][MAX_SEEDS];
};

inline void ComputeAhead(KeyPipeline& kp, const ScanState& st, int p) {
  AdvanceKeyScanner(&kp.scanner, p);
  int64_t* key = kp.key[p & (KEY_RING - 1)];
  for (int s = 0; s < st.cfg.seeds.nbseeds; s++) {
    key[s] = p <= st.L2 - st.cfg.seeds.span[s] ? ScannerKey(&kp.scanner, s, p) : -1;
    if (key[s] >= 0) key[s] = KeySlot(st.index[s], key[s]);
    if (key[s] >= 0) __builtin_prefetch(&st.index[s].first[key[s]]);
  }
}

// Makes the key slots of the windows at scan_pos ready; returns them by seed.
inline const int64_t* AdvanceKeyPipeline(KeyPipeline& kp, const ScanState& st, int scan_pos) {
  if (scan_pos == 0) {
    StartKeyScanner(&kp.scanner, st.cfg.seeds, st.s2, st.L2);
    for (int p = 0; p < KEY_LEAD; p++) ComputeAhead(kp, st, p);
  }
  ComputeAhead(kp, st, scan_pos + KEY_LEAD);
  const int64_t* mid = kp.key[(scan_pos + KEY_LEAD / 2) & (KEY_RING - 1)];
  for (int s = 0; s < st.cfg.seeds.nbseeds; s++)
    if (mid[s] >= 0) __builtin_prefetch(&st.index[s].listcompress[st.index[s].first[mid[s]]]);
  return kp.key[scan_pos & (KEY_RING - 1)];
}

// Chains the hits of one run: index entries run[0 .. n-1] (ascending e1)
// for the S2 window ending at e2, of length w.
template <ScanKind K>
[[gnu::always_inline]] inline void ChainRun(ScanState& st, const int* run, int n, int e2, int w,
                                            Feature* f) {
  for (int j = 0; j < n && j < PREFETCH_AHEAD; j++) PrefetchSlots<K>(st, e2 - run[j] + st.shift);
  for (int j = 0; j < n && KeepHit<K>(st, run[j], e2); j++) {
    if (j + PREFETCH_AHEAD < n) PrefetchSlots<K>(st, e2 - run[j + PREFETCH_AHEAD] + st.shift);
    ProcessHit<K>(st, run[j], e2, w, f);
  }
}

// Scans one record st.s2[0 .. L2-1]; progress is reported at progress_base +
// scan_pos of progress_total.
template <ScanKind K>
void ScanRecord(ScanState& st, int progress_base, int progress_total, Feature* f) {
  KeyPipeline keys;
  // Invariant: every hit of a window starting before scan_pos has been
  // chained or recorded; slot d mod slots holds the S2 end of the last hit
  // recorded on diagonal d and the tuple later hits on d walk from.
  for (f->chains.scan_pos = 0; f->chains.scan_pos < st.L2; f->chains.scan_pos++) {
    const int sp = f->chains.scan_pos;
    FollowWindow(st, sp);
    const int64_t* key = AdvanceKeyPipeline(keys, st, sp);
    for (int s = 0; s < st.cfg.seeds.nbseeds; s++) {
      if (key[s] < 0) continue;  // masked, past the record end, or no such key
      const KeyList& index = st.index[s];
      ChainRun<K>(st, index.listcompress + index.first[key[s]],
                  index.first[key[s] + 1] - index.first[key[s]], sp + st.cfg.seeds.span[s],
                  st.cfg.seeds.span[s], f);
    }
    if (sp % HANDOVER_PERIOD == 0) HandOver(st, progress_base + sp, progress_total, 0, f);
  }
  HandOver(st, progress_base + st.L2, progress_total, 1, f);
}
