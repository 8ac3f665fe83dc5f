// Quantities shared by the entry writers.
#include <cmath>

#include "output/forms.h"
#include "sequence/sequence_data.h"

// Numerator and denominator both count doubled columns: a letter pair adds one to each length,
// while a gap column adds one letter plus one from gap_columns. With lengths 10 and 8, two gap
// columns and one mismatch, 6 of 20 differ, giving 70.
double alignmentIdentity(const MA* ma, int len1, int len2) {
  int mm = ma->transitions + ma->transversions;
  int differing = 2 * (mm + ma->gap_columns);
  int columns = len1 + len2 + ma->gap_columns;
  return 100 + (-100.0 * differing) / columns;
}

int alignmentLength(const MA* ma, int len1, int len2) {
  return (len1 + len2 + ma->gap_columns) / 2;
}

// The direct product stays finite while g!/3^g does; beyond that, logarithms.
double tripletMutationProbability(int a, int b, int c) {
  int g = a + b + c;
  double p = 1.0;
  // Dividing by 3 at every step keeps the running product far smaller than g! alone. For counts 1,
  // 1, 1 it is 1/3 * 2/3 * 1 = 0.222, that is 6/27.
  for (int k = 1; k <= g; ++k) p *= k / 3.0;
  if (std::isfinite(p)) {
    for (int k = 2; k <= a; ++k) p /= k;
    for (int k = 2; k <= b; ++k) p /= k;
    for (int k = 2; k <= c; ++k) p /= k;
    return p;
  }
  // lgamma(n + 1) is ln n!, so the same quotient becomes a sum of logarithms that cannot overflow
  // as the product did.
  double log_p = std::lgamma(g + 1.0) - std::lgamma(a + 1.0) - std::lgamma(b + 1.0) -
                 std::lgamma(c + 1.0) - g * std::log(3.0);
  return std::exp(log_p);
}

int countLowercase(const unsigned char* letters, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i) count += letters[i] > 15;
  return count;
}

int countN(const unsigned char* letters, int n) {
  const unsigned char code_N = 6, code_n = 6 + 16;
  int count = 0;
  for (int i = 0; i < n; ++i) count += letters[i] == code_N || letters[i] == code_n;
  return count;
}

const unsigned char* firstRecordLetters(const MA* ma) {
  const unsigned char* letters = ma->reverse ? data_rev : seqdata[0].data;
  // One chunkstart offset serves both buffers, so data_rev must hold each record's reverse
  // complement at its forward offset.
  return letters + seqdata[0].chunkstart[ma->chunk1];
}

const unsigned char* secondRecordLetters(const MA* ma) {
  return seqdata[1].data + seqdata[1].chunkstart[ma->chunk2];
}
