// Trinucleotide (k-letter word) entropy of a stretch of sequence.
#include "sequence/entropy.h"

#include <cmath>
#include <cstdlib>

#include "core/fatal.h"
#include "core/config.h"

double Entropy(const unsigned char* seq, int start, int length, int k) {
  if (length < k || k <= 0) return 0.0;
  const int words = 1 << (2 * k);
  int* freq = static_cast<int*>(std::calloc(static_cast<size_t>(words), sizeof(int)));
  if (!freq) allocation_error("freq", "Entropy()");
  const unsigned mask = static_cast<unsigned>(words - 1);
  const unsigned char* s = seq + start;
  unsigned word = 0;
  for (int i = 0; i < k - 1; ++i) word = (word << 2) | static_cast<unsigned>(Parameters.letter_code[s[i]]);
  // Invariant: before step i, word holds the k-1 letter values ending at i-1.
  for (int i = k - 1; i < length; ++i) {
    word = ((word << 2) | static_cast<unsigned>(Parameters.letter_code[s[i]])) & mask;
    ++freq[word];
  }
  const double n = static_cast<double>(length - k + 1);
  double h = 0.0;
  for (int w = 0; w < words; ++w) {
    if (freq[w] == 0) continue;
    double q = freq[w] / n;
    h -= q * std::log(q);
  }
  std::free(freq);
  return h / 0.6931471805599453;
}
