#include "seed/seed_key.h"

#include <cstring>

int64_t ComputeSeedKey(const SeedTable& seeds, int seed, const unsigned char* letters, int start) {
  const char* pattern = seeds.motif[seed];
  const int w = seeds.span[seed];
  const unsigned char* window = letters + start;
  for (int i = 0; i < w; i++)
    if (seeds.letter_masked[window[i]]) return -1;
  uint64_t key = 0;
  for (int i = 0; i < w; i++) {
    const uint64_t c = (uint64_t)(seeds.letter_code[window[i]] & 3);
    if (pattern[i] == '#')
      key = key * 4 + c;
    else if (pattern[i] == '@')
      key = key * 2 + (c & 1);
  }
  return (int64_t)key;
}

// Key bits as groups of contiguous bits of the packed window: a run of '#'
// positions is one group, each '@' its own (it keeps only the low bit).
static void PrepareSeedShape(const SeedTable& seeds, int seed, int lead, SeedShape* shape) {
  const char* pattern = seeds.motif[seed];
  const int w = seeds.span[seed];
  shape->span = w;
  shape->offset = lead - w;
  shape->window_bits = (w == 0 ? 0 : ((~(uint64_t)0) >> (64 - w))) << shape->offset;
  shape->nruns = 0;
  int bits_after = 0;  // key bits of the positions right of i
  for (int i = w - 1; i >= 0; i--) {
    const int slot = 2 * (w - 1 - i + shape->offset);  // letter i in `codes`
    if (pattern[i] == '#') {
      const bool extend = i + 1 < w && pattern[i + 1] == '#' && shape->nruns > 0;
      if (extend) {
        int r = shape->nruns - 1;
        shape->run_mask[r] = (shape->run_mask[r] << 2) | 3;
      } else {
        int r = shape->nruns++;
        shape->src_shift[r] = (uint8_t)slot;
        shape->dst_shift[r] = (uint8_t)bits_after;
        shape->run_mask[r] = 3;
      }
      bits_after += 2;
    } else if (pattern[i] == '@') {
      int r = shape->nruns++;
      shape->src_shift[r] = (uint8_t)slot;
      shape->dst_shift[r] = (uint8_t)bits_after;
      shape->run_mask[r] = 1;
      bits_after += 1;
    }
  }
}

void StartKeyScanner(KeyScanner* scanner, const SeedTable& seeds, const unsigned char* letters,
                     int length) {
  scanner->letters = letters;
  scanner->length = length;
  scanner->seeds = &seeds;
  scanner->codes = 0;
  scanner->masked = 0;
  scanner->lead = 0;
  for (int s = 0; s < seeds.nbseeds; s++)
    if (seeds.span[s] > scanner->lead) scanner->lead = seeds.span[s];
  scanner->rolling = scanner->lead <= ROLLING_SPAN_MAX && scanner->lead > 0;
  if (!scanner->rolling) return;
  for (int s = 0; s < seeds.nbseeds; s++) PrepareSeedShape(seeds, s, scanner->lead, &scanner->shape[s]);
  // Preload the letters before the newest letter of the first window.
  for (int p = 0; p < scanner->lead - 1; p++) PushScannerLetter(scanner, p);
}
