#include "seed/key_list.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/fatal.h"
#include "core/feature.h"
#include "seed/seed_key.h"

static int* AllocateInts(size_t n, int value, const char* name) {
  int* a = (int*)std::malloc(n * sizeof(int));
  if (!a) allocation_error(name, "CreateKeyList()");
  for (size_t i = 0; i < n; i++) a[i] = value;
  return a;
}

// Key of the word that puts base choice[j] at the j-th key position.
static uint64_t WordKey(const char* pattern, int w, const int* choice) {
  uint64_t key = 0;
  for (int i = 0, j = 0; i < w; i++) {
    if (pattern[i] == '#')
      key = key * 4 + (uint64_t)choice[j++];
    else if (pattern[i] == '@')
      key = key * 2 + (uint64_t)(choice[j++] & 1);
  }
  return key;
}

// Marks the keys of low-complexity words as excluded (first[key] = -2):
// single-base words above weight 11, two-base words above weight 15.
static void ExcludeLowComplexity(const SeedTable& seeds, int seed, int* first) {
  const char* pattern = seeds.motif[seed];
  const int w = seeds.span[seed];
  int q = 0;
  for (int i = 0; i < w; i++) q += pattern[i] == '#' || pattern[i] == '@';
  int choice[64 * 2];
  if (seeds.bitweight[seed] > 11) {
    for (int b = 0; b < 4; b++) {
      for (int j = 0; j < q; j++) choice[j] = b;
      first[WordKey(pattern, w, choice)] = -2;
    }
  }
  if (seeds.bitweight[seed] <= 15) return;
  for (int a = 0; a < 4; a++)
    for (int b = a + 1; b < 4; b++)
      for (uint64_t word = 0; word < ((uint64_t)1 << q); word++) {
        for (int j = 0; j < q; j++) choice[j] = (word >> j) & 1 ? b : a;
        first[WordKey(pattern, w, choice)] = -2;
      }
}

// Class of the keys that occur c times: 0 for c <= 1, else n with 2^n <= c < 2^(n+1).
static int CountClass(int c) { return c <= 1 ? 0 : std::bit_width((unsigned)c) - 1; }

// Counts above this limit are trimmed; -1 when nothing is trimmed.
static int64_t TrimLimit(const int* count, size_t N, double trim) {
  int64_t classes[32] = {};
  for (size_t k = 0; k < N; k++) classes[CountClass(count[k])]++;
  const double c = trim + 1e-32;
  const double bound = (double)N * (1.0 - c / std::sqrt((double)N));
  int64_t total = 0;
  for (int m = 0; m < 32; m++) {
    total += classes[m];
    if ((double)total > bound) return ((int64_t)1 << (m + 1)) - 1;
  }
  return -1;
}

KeyList CreateKeyList(const unsigned char* letters, int L1, const SeedTable& seeds, int seed,
                      double trim, Feature* feature) {
  const int w = seeds.span[seed];
  if (seeds.bitweight[seed] >= 62) allocation_error("bucklet", "CreateKeyList()");
  const size_t N = (size_t)1 << seeds.bitweight[seed];
  int* bucklet = AllocateInts(N, 0, "bucklet");
  int* first = AllocateInts(N + 1, -1, "first");
  int* count = AllocateInts(N, 0, "count");
  int* list = AllocateInts((size_t)L1 + 1, -1, "list");
  ExcludeLowComplexity(seeds, seed, first);

  // Counting pass: chain the window ends of every key in increasing order.
  int64_t n = 0;
  KeyScanner scanner;
  StartKeyScanner(&scanner, seeds, letters, L1);
  for (int s = 0; w > 0 && s <= L1 - w; s++) {
    AdvanceKeyScanner(&scanner, s);
    const int64_t key = ScannerKey(&scanner, seed, s);
    if (key < 0 || first[key] == -2) continue;
    const int e = s + w;
    if (first[key] == -1)
      first[key] = e;
    else
      list[bucklet[key]] = e;
    bucklet[key] = e;
    count[key] += 1;
    n += 1;
  }
  std::free(bucklet);

  const int64_t limit = TrimLimit(count, N, trim);
  for (size_t k = 0; k < N; k++) {
    if (first[k] < 0) {
      first[k] = -1;
    } else if (limit >= 0 && count[k] > limit) {
      first[k] = -1;
      feature->counters.nb_keys_removed += 1;
      n -= count[k];
    }
  }
  std::free(count);

  KeyList index;
  index.first = first;
  index.listcompress = AllocateInts((size_t)n + 1, 0, "listcompress");
  int o = 0;
  for (size_t k = 0; k < N; k++) {
    int p = first[k];
    first[k] = o;
    for (; p >= 0; p = list[p]) index.listcompress[o++] = p;
  }
  first[N] = o;
  std::free(list);
  return index;
}

void FreeKeyList(KeyList* list) {
  std::free(list->first);
  std::free(list->listcompress);
  list->first = nullptr;
  list->listcompress = nullptr;
}
