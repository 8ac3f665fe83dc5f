// Keys of seed windows: which windows of two sequences count as a hit.
#pragma once

#include <cstdint>

#include "core/config.h"

// The seeds and the letter tables their keys read.
struct SeedTable {
  int nbseeds;
  char* const* motif;  // '#' match, '@' match or transition, '-' any
  const int* span;
  const int* bitweight;
  const int* letter_code;    // base 0..3 of each of the 32 letter codes
  const int* letter_masked;  // nonzero: no window holding the letter has a key
};

// Key of the window letters[start .. start+span-1] under seed `seed`, or -1
// when a letter of the window is masked. The first pattern position lands in
// the most significant bits.
int64_t ComputeSeedKey(const SeedTable& seeds, int seed, const unsigned char* letters, int start);

// Rolling key computation. A KeyScanner walks the windows of one letter array
// in increasing start order and gives, for every seed, the same key as
// ComputeSeedKey, without rereading the window letter by letter.
constexpr int ROLLING_SPAN_MAX = 32;  // longest span the packed window holds

struct SeedShape {
  int span;
  int offset;            // letters between the window end and the newest letter
  uint64_t window_bits;  // one bit per window letter, at `offset`
  int nruns;             // contiguous groups of key bits
  uint8_t src_shift[ROLLING_SPAN_MAX];
  uint8_t dst_shift[ROLLING_SPAN_MAX];
  uint64_t run_mask[ROLLING_SPAN_MAX];
};

struct KeyScanner {
  const unsigned char* letters;
  int length;
  const SeedTable* seeds;
  int rolling;  // 0: every key is computed directly
  int lead;     // span of the longest seed: newest letter = start + lead - 1
  uint64_t codes;   // 2 bits per letter, newest in the low bits
  uint64_t masked;  // 1 bit per letter, newest in bit 0
  SeedShape shape[MAX_SEEDS];
};

// Prepares `scanner` for the windows of letters[0 .. length-1] under every
// seed, positioned before the window that starts at 0.
void StartKeyScanner(KeyScanner* scanner, const SeedTable& seeds, const unsigned char* letters,
                     int length);

// Shifts letter p of the array into the packed window. Past the array end a
// placeholder letter enters; no window of a seed that still fits covers it.
inline void PushScannerLetter(KeyScanner* scanner, int p) {
  unsigned char c = p < scanner->length ? scanner->letters[p] : 0;
  scanner->codes = (scanner->codes << 2) | (uint64_t)(scanner->seeds->letter_code[c] & 3);
  scanner->masked = (scanner->masked << 1) | (uint64_t)(scanner->seeds->letter_masked[c] != 0);
}

// Moves the scanner to the windows starting at `start` (called with 0, 1, 2...).
inline void AdvanceKeyScanner(KeyScanner* scanner, int start) {
  if (!scanner->rolling) return;
  PushScannerLetter(scanner, start + scanner->lead - 1);
}

// Key under `seed` of the window starting at `start`, where the scanner stands.
inline int64_t ScannerKey(const KeyScanner* scanner, int seed, int start) {
  if (!scanner->rolling) return ComputeSeedKey(*scanner->seeds, seed, scanner->letters, start);
  const SeedShape& sh = scanner->shape[seed];
  if (scanner->masked & sh.window_bits) return -1;
  uint64_t key = 0;
  for (int r = 0; r < sh.nruns; r++)
    key |= ((scanner->codes >> sh.src_shift[r]) & sh.run_mask[r]) << sh.dst_shift[r];
  return (int64_t)key;
}
