// Internals shared by the scans: the per-scan tables and the hit loop.
#pragma once

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // The compact form of `pos`, used instead of it (pos is then null) by a
  // scan that qualifies (CompactFits): the S2 end modulo 2^16. Every entry is
  // kept less than 2^15 behind the window (AgeOut), so the end it stands for
  // is known exactly while it matters, within rho of the hit; slots without
  // such a hit stand for one more than rho behind (age_floor).
  uint16_t* pos16;
  int age_floor;  // rho + 1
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

// Open-chain list, indexes and diagonal tables (the compact table with
// `compact`); charges cpu_preproc.
void BeginScan(ScanState& st, ScanKind kind, const unsigned char* s1, int L1, int shift,
               const ScanSettings& settings, Feature* feature, ChainSink& sink,
               bool compact = false);
void EndScan(ScanState& st, Feature* feature);
// The parts of BeginScan and EndScan besides the indexes: open-chain list
// and diagonal tables of one indexed sequence.
void ReadyScanState(ScanState& st, ScanKind kind, const unsigned char* s1, int L1, int shift,
                    const ScanSettings& settings, Feature* feature, ChainSink& sink,
                    bool compact = false);
// Whether a two-sequence scan may use the compact table: no lone-hit
// extensions (their recorded ends run ahead of the window without bound),
// rho and the spans well inside 2^14, and records long enough for the
// table's clearing at each record start to cost less than their scan.
bool CompactFits(int L1, const ScanSettings& settings, int nbchunks2, int64_t s2total);
// Compact table: every entry that stands for an end more than age_floor
// behind the window start sp comes to stand for one age_floor behind it.
// Run at least every 2^14 windows, it keeps every entry less than 2^15
// behind any hit until the next run.
void AgeOut(ScanState& st, int sp);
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

// What the hit loop reads of a scan state, copied out of it: the loop's
// stores (slots, counters, tuples) then cannot be taken to change these
// values, which stay in registers from one hit to the next. Valid while the
// window start stays (FollowWindow moves `base`). E is the table's entry:
// int (the S2 end, -1: none) or uint16_t (the compact form).
template <class E>
struct HitView {
  E* pos;
  int slots;
  int base;
  int mask;
  int L1;
  int shift;
  int delta;
  int rho;
  int hit_criterion;
  const int* delta_shift;
  TupleSlots* tuples;
};

template <class E = int>
[[gnu::always_inline]] inline HitView<E> ViewOf(const ScanState& st) {
  E* pos;
  if constexpr (sizeof(E) == sizeof(int)) {
    pos = st.pos;
  } else {
    pos = st.pos16;
  }
  return HitView<E>{pos,   st.slots,     st.base,       st.mask,
                    st.L1, st.shift,     st.cfg.delta,  st.cfg.rho,
                    st.cfg.hit_criterion, st.cfg.delta_shift, st.tuples};
}

// The S2 end a slot stands for, seen from a hit ending at e2 (LastEnd), and
// the writing of an end into a slot (PutEnd). In the compact form the entry
// is the end modulo 2^16, which gives the end exactly while it lies less than
// 2^15 behind (or a little ahead of) e2.
[[gnu::always_inline]] inline int LastEnd(const int* pos, int slot, int) { return pos[slot]; }
[[gnu::always_inline]] inline int LastEnd(const uint16_t* pos, int slot, int e2) {
  return e2 - (int16_t)(uint16_t)(e2 - pos[slot]);
}
[[gnu::always_inline]] inline void PutEnd(int* pos, int slot, int e2) { pos[slot] = e2; }
[[gnu::always_inline]] inline void PutEnd(uint16_t* pos, int slot, int e2) {
  pos[slot] = (uint16_t)e2;
}

// Slot of a diagonal within rho + delta + the spans of the window.
template <ScanKind K, class E>
[[gnu::always_inline]] inline int SlotOf(const HitView<E>& v, int d) {
  if constexpr (K == ScanKind::SelfForward) {
    return d & v.mask;
  } else {
    int x = d - v.base;
    if (x >= v.slots) x -= v.slots;
    if (x < 0) x += v.slots;
    return x;
  }
}
template <ScanKind K>
[[gnu::always_inline]] inline int SlotOf(const ScanState& st, int d) {
  return SlotOf<K>(ViewOf(st), d);
}

// Moves `base` along with the window start sp.
inline void FollowWindow(ScanState& st, int sp) {
  while (sp - st.base >= st.slots) st.base += st.slots;
}

// Records the hit ending at e2 in `slot`, the slot of its diagonal.
template <ScanKind K, class E>
[[gnu::always_inline]] inline void RecordHitAt(const HitView<E>& v, ScanState& st, int slot,
                                               int e2) {
  PutEnd(v.pos, slot, e2);
  if constexpr (K == ScanKind::Two)
    if (st.nused < st.used_cap) st.used[st.nused++] = slot;
}

// Whether none of w[0 .. n-1] is at or after t (t >= 0). Windows of 4 to 16
// entries take four loads of four entries, overlapping where n is smaller.
[[gnu::always_inline]] inline bool NoneFrom(const int* w, int n, int t) {
#if defined(__SSE2__)
  if (n >= 4 && n <= 16) {
    const __m128i below = _mm_set1_epi32(t - 1);
    auto from = [&](int i) {
      return _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)), below);
    };
    const __m128i any = _mm_or_si128(_mm_or_si128(from(0), from(std::min(4, n - 4))),
                                     _mm_or_si128(from(std::min(8, n - 4)), from(n - 4)));
    return _mm_movemask_epi8(any) == 0;
  }
#endif
  for (int i = 0; i < n; i++)
    if (w[i] >= t) return false;
  return true;
}

// The compact form of NoneFrom: whether every entry of w[0 .. n-1] stands
// for an end more than rho behind e2 (rho < 2^15).
[[gnu::always_inline]] inline bool AllOlder(const uint16_t* w, int n, int e2, int rho) {
#if defined(__SSE2__)
  if (n >= 8 && n <= 16) {
    const __m128i end = _mm_set1_epi16((short)e2), reach = _mm_set1_epi16((short)rho);
    auto older = [&](int i) {  // e2 - entry, in 16 bits, past rho
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
      return _mm_cmpgt_epi16(_mm_sub_epi16(end, x), reach);
    };
    return _mm_movemask_epi8(_mm_and_si128(older(0), older(n - 8))) == 0xffff;
  }
#endif
  for (int i = 0; i < n; i++)
    if (LastEnd(w, i, e2) >= e2 - rho) return false;
  return true;
}

// Whether no slot of d - delta .. d + delta (d in `slot`) holds a hit within
// rho behind e2, the case of most hits. When d lies in FindPartner's lo..hi,
// every clamped neighbour it walks lies in this window, so a window with no
// entry at or after both 0 and e2 - rho holds no partner: one test of the
// whole window replaces the ordered walk.
template <class E>
[[gnu::always_inline]] inline bool NoRecentHit(const HitView<E>& v, int slot, int e2) {
  const int a = slot - v.delta;
  if (a < 0 || a + 2 * v.delta >= v.slots) return false;  // the window wraps: take the walk
  if constexpr (sizeof(E) == sizeof(int)) {
    return NoneFrom(v.pos + a, 2 * v.delta + 1, std::max(0, e2 - v.rho));
  } else {
    return AllOlder(v.pos + a, 2 * v.delta + 1, e2, v.rho);
  }
}

// The first diagonal, in gv_delta_shift order, whose last hit is within rho
// behind (e1, e2) in both sequences, or -1; `slot` is d's.
template <ScanKind K, class E>
[[gnu::always_inline]] inline int FindPartner(const HitView<E>& v, int d, int slot, int e2,
                                              int scan_pos) {
  const int lo = K == ScanKind::SelfForward ? 0 : e2;
  const int hi = K == ScanKind::SelfForward ? scan_pos : scan_pos + v.L1;
  if (d >= lo && d <= hi && NoRecentHit(v, slot, e2)) return -1;
  const int last = LastEnd(v.pos, slot, e2);
  if (last >= 0 && last >= e2 - v.rho) return d;
  for (int i = 1; i <= 2 * v.delta; i++) {
    const int dd = std::clamp(d + v.delta_shift[i], lo, hi);
    const int w = LastEnd(v.pos, SlotOf<K>(v, dd), e2);
    if (w >= 0 && w >= e2 - v.rho && w - dd >= e2 - d - v.rho) return dd;
  }
  return -1;
}

// Adds the hit (diagonal d, S2 end e2, window length w) to the chain of the
// partner diagonal p, starting that chain when p has none.
template <ScanKind K, class E>
inline void ChainHit(const HitView<E>& v, ScanState& st, int p, int d, int e2, int w, Feature* f) {
  const unsigned id = SlotTuple(*st.tuples, p);
  tuple* t;
  if (id) {
    t = PoolTupleAt(f->tuple_pool, id);
  } else {
    f->counters.nb_chains_built += 1;
    t = PoolTuple(f->tuple_pool, LastEnd(v.pos, SlotOf<K>(v, p), e2), p, st.cfg.min_span);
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
      RecordHitAt<K>(v, st, SlotOf<K>(v, d), e2);
      return;
    }
  }
  tuple* n = PoolTuple(f->tuple_pool, e2, d, w);
  last->next = n;
  SetSlotTuple(st.tuples, d, n->id);
  RecordHitAt<K>(v, st, SlotOf<K>(v, d), e2);
}

// -c 1: a hit without partner is extended alone and starts a chain when it
// scores above the threshold.
template <ScanKind K, class E>
inline void SingleHit(const HitView<E>& v, ScanState& st, int d, int e1, int e2, Feature* f) {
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
    RecordHitAt<K>(v, st, SlotOf<K>(v, d), end);
  } else {
    ClearSlotTuple(st.tuples, d);
    RecordHitAt<K>(v, st, SlotOf<K>(v, d), e2);
  }
}

// Chains or records the hit of index entry e1 for the S2 window ending at e2
// (length w), the window starting at scan_pos; v is st's view.
template <ScanKind K, class E>
[[gnu::always_inline]] inline void ProcessHitIn(const HitView<E>& v, ScanState& st, int e1,
                                                int e2, int w, int scan_pos, Feature* f) {
  const int d = e2 - e1 + v.shift;
  const int slot = SlotOf<K>(v, d);
  const int p = v.delta >= 0 ? FindPartner<K>(v, d, slot, e2, scan_pos) : -1;
  const int seen_from = K == ScanKind::Two ? e2 : scan_pos;
  const int last = LastEnd(v.pos, slot, e2);
  if (p >= 0) {
    ChainHit<K>(v, st, p, d, e2, w, f);
  } else if (v.hit_criterion == 1 && !(last >= 0 && last >= seen_from - v.rho)) {
    SingleHit<K>(v, st, d, e1, e2, f);
  } else {
    ClearSlotTuple(v.tuples, d);  // waits for a partner
    RecordHitAt<K>(v, st, slot, e2);
  }
  f->counters.nb_single_hit += 1;
}

template <ScanKind K>
[[gnu::always_inline]] inline void ProcessHit(ScanState& st, int e1, int e2, int w, Feature* f) {
  ProcessHitIn<K>(ViewOf(st), st, e1, e2, w, f->chains.scan_pos, f);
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
constexpr int PREFETCH_AHEAD = 24;
template <ScanKind K, class E>
[[gnu::always_inline]] inline void PrefetchSlots(const HitView<E>& v, int d) {
  const int slot = SlotOf<K>(v, d);
  __builtin_prefetch(&v.pos[std::max(0, slot - v.delta)]);
  __builtin_prefetch(&v.pos[std::min(v.slots - 1, slot + v.delta)]);
  PrefetchSlotTuple(*v.tuples, d);
}
template <ScanKind K>
[[gnu::always_inline]] inline void PrefetchSlots(const ScanState& st, int d) {
  PrefetchSlots<K>(ViewOf(st), d);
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
    if (key[s] >= 0) __builtin_prefetch(&st.index[s].first[key[s]], 0, 0);
  }
}

// Makes the key slots of the windows at scan_pos ready; returns them by seed.
inline const int64_t* AdvanceKeyPipeline(KeyPipeline& kp, const ScanState& st, int scan_pos) {
  if (scan_pos == 0) {
    StartKeyScanner(&kp.scanner, st.cfg.seeds, st.s2, st.L2);
    for (int p = 0; p < KEY_LEAD; p++) ComputeAhead(kp, st, p);
  }
  ComputeAhead(kp, st, scan_pos + KEY_LEAD);
  // The runs of the windows half way there: every line of each, up to
  // RUN_LINES (their slots are asked for as they are read).
  constexpr int RUN_LINES = 4;
  const int64_t* mid = kp.key[(scan_pos + KEY_LEAD / 2) & (KEY_RING - 1)];
  for (int s = 0; s < st.cfg.seeds.nbseeds; s++) {
    if (mid[s] < 0) continue;
    const KeyList& index = st.index[s];
    const int* run = index.listcompress + index.first[mid[s]];
    const int* end = index.listcompress + index.first[mid[s] + 1];
    const uintptr_t line = reinterpret_cast<uintptr_t>(run) & ~uintptr_t{63};
    for (int i = 0; i < RUN_LINES && line + 64 * i < reinterpret_cast<uintptr_t>(end); i++)
      __builtin_prefetch(reinterpret_cast<const void*>(line + 64 * i), 0, 0);
  }
  return kp.key[scan_pos & (KEY_RING - 1)];
}

// Chains the hits of one run: index entries run[0 .. n-1] (ascending e1)
// for the S2 window ending at e2, of length w.
template <ScanKind K, class E = int>
[[gnu::always_inline]] inline void ChainRun(ScanState& st, const int* run, int n, int e2, int w,
                                            Feature* f) {
  const HitView<E> v = ViewOf<E>(st);
  const int scan_pos = f->chains.scan_pos;
  for (int j = 0; j < n && j < PREFETCH_AHEAD; j++) PrefetchSlots<K>(v, e2 - run[j] + v.shift);
  for (int j = 0; j < n && KeepHit<K>(st, run[j], e2); j++) {
    if (j + PREFETCH_AHEAD < n) PrefetchSlots<K>(v, e2 - run[j + PREFETCH_AHEAD] + v.shift);
    ProcessHitIn<K>(v, st, run[j], e2, w, scan_pos, f);
  }
}

// Scans one record st.s2[0 .. L2-1]; progress is reported at progress_base +
// scan_pos of progress_total.
template <ScanKind K, class E = int>
void ScanRecord(ScanState& st, int progress_base, int progress_total, Feature* f) {
  KeyPipeline keys;
  // Invariant: every hit of a window starting before scan_pos has been
  // chained or recorded; slot d mod slots holds the S2 end of the last hit
  // recorded on diagonal d and the tuple later hits on d walk from.
  for (f->chains.scan_pos = 0; f->chains.scan_pos < st.L2; f->chains.scan_pos++) {
    const int sp = f->chains.scan_pos;
    FollowWindow(st, sp);
    if constexpr (sizeof(E) != sizeof(int))
      if (sp % HANDOVER_PERIOD == 0) AgeOut(st, sp);
    const int64_t* key = AdvanceKeyPipeline(keys, st, sp);
    for (int s = 0; s < st.cfg.seeds.nbseeds; s++) {
      if (key[s] < 0) continue;  // masked, past the record end, or no such key
      const KeyList& index = st.index[s];
      ChainRun<K, E>(st, index.listcompress + index.first[key[s]],
                  index.first[key[s] + 1] - index.first[key[s]], sp + st.cfg.seeds.span[s],
                  st.cfg.seeds.span[s], f);
    }
    if (sp % HANDOVER_PERIOD == 0) HandOver(st, progress_base + sp, progress_total, 0, f);
  }
  HandOver(st, progress_base + st.L2, progress_total, 1, f);
}
