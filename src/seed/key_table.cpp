#include "seed/key_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/fatal.h"
#include "core/large_table.h"
#include "seed/seed_key.h"

namespace {

// Buffer of at least `need` elements; the old contents are not kept.
template <typename T>
T* Grow(T*& buffer, size_t& size, size_t need, const char* name) {
  if (need == 0) need = 1;
  if (size < need) {
    std::free(buffer);
    buffer = static_cast<T*>(AllocateLargeTable(need * sizeof(T)));
    if (!buffer) allocation_error(name, "CreateKeyList()");
    size = need;
  }
  return buffer;
}

// Class of the keys that occur c times: 0 for c <= 1, else n with 2^n <= c < 2^(n+1).
int CountClass(int c) { return c <= 1 ? 0 : std::bit_width((unsigned)c) - 1; }

// Counts above this limit are trimmed; -1 when nothing is trimmed.
int64_t TrimLimit(const int64_t classes[32], uint64_t N, double trim) {
  const double c = trim + 1e-32;
  const double bound = (double)N * (1.0 - c / std::sqrt((double)N));
  int64_t total = 0;
  for (int m = 0; m < 32; m++) {
    total += classes[m];
    if ((double)total > bound) return ((int64_t)1 << (m + 1)) - 1;
  }
  return -1;
}

// The slot holding key, taken for it when the key is new.
inline uint64_t FindOrAddSlot(const KeyList& index, uint64_t* slot_key, uint64_t key) {
  uint64_t i = KeyHome(index, key);
  while (slot_key[i] != key && slot_key[i] != EMPTY_SLOT) i = (i + 1) & (index.slots - 1);
  slot_key[i] = key;
  return i;
}

// The per-window slots are only needed while building: kept for the next
// record when small, given back when they would weigh on a long scan.
void ReleaseLargeScratch(KeyTableSpace* space) {
  if (space->window_slot_size <= (size_t{1} << 20)) return;
  std::free(space->window_slot);
  space->window_slot = nullptr;
  space->window_slot_size = 0;
}

// An index of no entries in the direct form (N slots) or the hashed one (at
// least twice as many slots as windows, at most 2^31), its counts at 0.
KeyList EmptyTable(bool hashed, uint64_t N, int64_t windows, KeyTableSpace* space) {
  KeyList index{};
  if (hashed) {
    int b = 4;
    while (b < 31 && (uint64_t{1} << b) < 2 * (uint64_t)windows) b++;
    index.slots = uint64_t{1} << b;
    index.slot_shift = 64 - b;
    uint64_t* slot_key = Grow(space->slot_key, space->slot_key_size, index.slots, "first");
    for (uint64_t i = 0; i < index.slots; i++) slot_key[i] = EMPTY_SLOT;
    index.slot_key = slot_key;
  } else {
    index.slots = N;
  }
  index.first = Grow(space->first, space->first_size, index.slots + 1, "first");
  for (uint64_t i = 0; i <= index.slots; i++) index.first[i] = 0;
  return index;
}

}  // namespace

bool UseHashedTable(int bitweight, int L1, int64_t scanned_letters) {
  if (bitweight > 30) return true;
  const uint64_t slots = uint64_t{1} << bitweight;
  return slots > 16 * (static_cast<uint64_t>(L1) + 1) &&
         slots > static_cast<uint64_t>(std::max<int64_t>(scanned_letters, 0));
}

bool IsLowComplexityKey(uint64_t key, const char* pattern, int span, int bitweight) {
  if (bitweight <= 11) return false;
  unsigned bases = 0;   // bit b: some '#' position holds base b
  unsigned parity = 0;  // bit p: some '@' position holds a base of parity p
  for (int i = span - 1; i >= 0; i--) {
    if (pattern[i] == '#') {
      bases |= 1u << (key & 3);
      key >>= 2;
    } else if (pattern[i] == '@') {
      parity |= 1u << (key & 1);
      key >>= 1;
    }
  }
  // The word's bases must cover both sets: each base b covers bit b of
  // `bases` and bit b & 1 of `parity`.
  const int most = bitweight > 15 ? 2 : 1;
  for (unsigned choice = 1; choice < 16; choice++) {
    // More than `most` bases: some set bit is left once the lowest `most`
    // are cleared (without popcount, a library call on plain x86-64).
    unsigned rest = choice & (choice - 1);
    if (most == 2) rest &= rest - 1;
    if (rest != 0) continue;
    unsigned covered_parity = 0;
    for (int b = 0; b < 4; b++)
      if (choice >> b & 1) covered_parity |= 1u << (b & 1);
    if ((bases & ~choice) == 0 && (parity & ~covered_parity) == 0) return true;
  }
  return false;
}

KeyList BuildKeyTable(const unsigned char* letters, int L1, const SeedTable& seeds, int seed,
                      const KeyTableLimits& limits, KeyTableForm form, KeyTableSpace* space,
                      int64_t* keys_removed) {
  const int w = seeds.span[seed];
  const int bitweight = seeds.bitweight[seed];
  const int windows = w > 0 && L1 >= w ? L1 - w + 1 : 0;
  const uint64_t N = uint64_t{1} << bitweight;
  const bool hashed =
      form == KeyTableForm::Hashed ||
      (form == KeyTableForm::Fit && UseHashedTable(bitweight, L1, limits.scanned_letters));

  KeyList index = EmptyTable(hashed, N, windows, space);
  int* first = index.first;
  int* window_slot = Grow(space->window_slot, space->window_slot_size, (size_t)windows, "list");

  // Counting pass: first[slot + 1] counts the windows of the slot's key, -1
  // for a low-complexity key (judged when the key is first met).
  KeyScanner scanner;
  StartKeyScanner(&scanner, seeds, letters, L1);
  for (int s = 0; s < windows; s++) {
    AdvanceKeyScanner(&scanner, s);
    const int64_t key = ScannerKey(&scanner, seed, s);
    int slot = -1;
    if (key >= 0) {
      slot = hashed ? (int)FindOrAddSlot(index, space->slot_key, (uint64_t)key) : (int)key;
      int& count = first[slot + 1];
      if (count == 0 && IsLowComplexityKey((uint64_t)key, seeds.motif[seed], w, bitweight))
        count = -1;
      if (count < 0)
        slot = -1;
      else
        count += 1;
    }
    window_slot[s] = slot;
  }

  // Histogram of the counts of all N keys: the keys the record never shows,
  // and the low-complexity ones, count 0.
  int64_t classes[32] = {};
  int64_t frequent = 0;
  for (uint64_t i = 0; i < index.slots; i++)
    if (first[i + 1] >= 2) classes[CountClass(first[i + 1])]++, frequent++;
  classes[0] = (int64_t)(N - (uint64_t)frequent);
  const int64_t limit = TrimLimit(classes, N, limits.trim);

  // Run starts (slot i's start in first[i + 1]). A removed key keeps its
  // start complemented until its windows are passed over.
  int64_t o = 0;
  bool removed_any = false;
  for (uint64_t i = 0; i < index.slots; i++) {
    const int count = first[i + 1];
    const bool removed = count > 0 && ((limit >= 0 && count > limit) ||
                                       (limits.max_occ > 0 && count > limits.max_occ));
    if (removed) {
      *keys_removed += 1;
      removed_any = true;
      first[i + 1] = ~(int)o;
    } else {
      first[i + 1] = (int)o;
      if (count > 0) o += count;
    }
  }

  // Placement in window order: each run ascending; first[i + 1] moves on to
  // the run's end, which is the next slot's start.
  index.listcompress =
      Grow(space->listcompress, space->listcompress_size, (size_t)o + 1, "listcompress");
  for (int s = 0; s < windows; s++) {
    const int slot = window_slot[s];
    if (slot < 0 || first[slot + 1] < 0) continue;
    index.listcompress[first[slot + 1]++] = s + w;
  }
  index.listcompress[o] = 0;
  ReleaseLargeScratch(space);
  first[0] = 0;
  if (removed_any)
    for (uint64_t i = 0; i < index.slots; i++)
      if (first[i + 1] < 0) first[i + 1] = ~first[i + 1];
  index.first = first;
  return index;
}

KeyList BuildBatchKeyTable(const BatchLetters* records, int count, const SeedTable& seeds,
                           int seed, const KeyTableLimits& limits, KeyTableSpace* space,
                           int64_t* keys_removed) {
  const int w = seeds.span[seed];
  const int bitweight = seeds.bitweight[seed];
  const uint64_t N = uint64_t{1} << bitweight;
  int64_t letters = 0, windows = 0;
  for (int r = 0; r < count; r++) {
    letters += records[r].L1;
    if (w > 0 && records[r].L1 >= w) windows += records[r].L1 - w + 1;
  }
  const bool hashed = UseHashedTable(bitweight, (int)std::min<int64_t>(letters, INT32_MAX - 1),
                                     limits.scanned_letters);
  KeyList index = EmptyTable(hashed, N, windows, space);
  int* first = index.first;
  int* window_slot = Grow(space->window_slot, space->window_slot_size, (size_t)windows, "list");

  // Counting pass over every record's windows, in record order.
  KeyScanner scanner;
  int64_t g = 0;
  for (int r = 0; r < count; r++) {
    const int n = w > 0 && records[r].L1 >= w ? records[r].L1 - w + 1 : 0;
    if (n == 0) continue;
    StartKeyScanner(&scanner, seeds, records[r].letters, records[r].L1);
    for (int s = 0; s < n; s++, g++) {
      AdvanceKeyScanner(&scanner, s);
      const int64_t key = ScannerKey(&scanner, seed, s);
      int slot = -1;
      if (key >= 0) {
        slot = hashed ? (int)FindOrAddSlot(index, space->slot_key, (uint64_t)key) : (int)key;
        int& c = first[slot + 1];
        if (c == 0 && IsLowComplexityKey((uint64_t)key, seeds.motif[seed], w, bitweight)) c = -1;
        if (c < 0)
          slot = -1;
        else
          c += 1;
      }
      window_slot[g] = slot;
    }
  }

  // Run starts, then every entry in place: within a run by record, then by
  // window end.
  int64_t o = 0;
  for (uint64_t i = 0; i < index.slots; i++) {
    const int c = first[i + 1];
    first[i + 1] = (int)o;
    if (c > 0) o += c;
  }
  int* list = Grow(space->listcompress, space->listcompress_size, (size_t)o + 1, "listcompress");
  g = 0;
  for (int r = 0; r < count; r++) {
    const int n = w > 0 && records[r].L1 >= w ? records[r].L1 - w + 1 : 0;
    for (int s = 0; s < n; s++, g++)
      if (window_slot[g] >= 0) list[first[window_slot[g] + 1]++] = (r << BATCH_POS_BITS) | (s + w);
  }
  first[0] = 0;  // first[i + 1] is now the end of run i

  // Each record's counts: the histogram of its own keys, as its own index
  // would see them.
  std::vector<int64_t> classes((size_t)count * 32, 0);
  std::vector<int64_t> frequent(count, 0);
  for (uint64_t i = 0; i < index.slots; i++) {
    for (int j = first[i], end = first[i + 1]; j < end;) {
      const int r = list[j] >> BATCH_POS_BITS;
      int k = j + 1;
      while (k < end && list[k] >> BATCH_POS_BITS == r) k++;
      if (k - j >= 2) classes[(size_t)r * 32 + CountClass(k - j)]++, frequent[r]++;
      j = k;
    }
  }
  std::vector<int64_t> limit(count);
  bool removes = limits.max_occ > 0;
  for (int r = 0; r < count; r++) {
    classes[(size_t)r * 32] = (int64_t)(N - (uint64_t)frequent[r]);
    limit[r] = TrimLimit(&classes[(size_t)r * 32], N, limits.trim);
    if (limit[r] >= 0) removes = true;
  }

  // Removal of each record's trimmed and capped keys, compacting in place.
  if (removes) {
    int64_t to = 0;
    int start = 0;
    for (uint64_t i = 0; i < index.slots; i++) {
      const int end = first[i + 1];
      first[i] = (int)to;
      for (int j = start; j < end;) {
        const int r = list[j] >> BATCH_POS_BITS;
        int k = j + 1;
        while (k < end && list[k] >> BATCH_POS_BITS == r) k++;
        const int c = k - j;
        if ((limit[r] >= 0 && c > limit[r]) || (limits.max_occ > 0 && c > limits.max_occ)) {
          keys_removed[r] += 1;
        } else {
          for (int x = j; x < k; x++) list[to++] = list[x];
        }
        j = k;
      }
      start = end;
    }
    first[index.slots] = (int)to;
    o = to;
  }
  list[o] = 0;
  ReleaseLargeScratch(space);
  index.first = first;
  index.listcompress = list;
  return index;
}
