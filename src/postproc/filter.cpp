/*
 * Drops alignments whose score or trinucleotide entropy is too low and relinks the rest in their
 * original order. The list walk asks for a verdict per record, and the score check comes first, so
 * a low scorer never reaches the traceback. Otherwise the record's counters and the feature's
 * trinucleotide tables are zeroed, the traceback runs, and entropy and mutual information are
 * derived from the tables. Those tables are shared between records, so they must be cleared before
 * each traceback.
 */
#include "postproc/filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "align/stats_traceback.h"
#include "core/ma.h"
#include "core/feature.h"
#include "core/config.h"
#include "core/tuple.h"
#include "stats/distance_model.h"

namespace {

constexpr double LN2 = 0.6931471805599453;

void freeAlignment(MA* ma, TuplePool* pool) {
  PoolReleaseTuples(pool, ma->tuples);
  free(ma);
}

void clearStatistics(MA* ma) {
  for (int i = 0; i < 3; ++i) {
    ma->mismatch_codon1[i] = 0;
    ma->mismatch_codon2[i] = 0;
  }
  ma->transitions = 0;
  ma->transversions = 0;
  ma->gap_columns = 0;
  ma->gap_bases1 = 0;
  ma->gap_bases2 = 0;
  ma->gap_opens1 = 0;
  ma->gap_opens2 = 0;
}

void clearTrinucleotideTables(Feature* feature) {
  memset(feature->trinuc.first, 0, sizeof feature->trinuc.first);
  memset(feature->trinuc.second, 0, sizeof feature->trinuc.second);
  memset(feature->trinuc.same, 0, sizeof feature->trinuc.same);
  // The pair table is reached through row pointers, so each row is cleared separately.
  for (int row = 0; row < 64; ++row) memset(feature->trinuc.pairs[row], 0, 64 * sizeof(int));
}

}  // namespace

double trinucleotideEntropy(const int counts[64]) {
  int total = 0;
  for (int i = 0; i < 64; ++i) total += counts[i];
  if (total == 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < 64; ++i) {
    // log(0) is infinite and would turn the sum into NaN.
    if (counts[i] <= 0) continue;
    double p = static_cast<double>(counts[i]) / total;
    sum += p * log(p);
  }
  // Two trinucleotides seen 5 times each give p = 0.5 and 1 bit; 64 equal counts give the maximum,
  // 6 bits.
  return -sum / LN2;
}

// Identical trinucleotides weigh by their observed share, different ones by
// their background probability; a zero probability adds nothing.
double mutualInformation(int* const* pairs) {
  int64_t total = 0;
  for (int row = 0; row < 64; ++row)
    for (int column = 0; column < 64; ++column) total += pairs[row][column];
  if (total == 0) return 0.0;
  double** background = gv_word_pair_probabilities.probabilities;
  double sum = 0.0;
  for (int row = 0; row < 64; ++row) {
    for (int column = 0; column < 64; ++column) {
      if (pairs[row][column] <= 0) continue;
      // Off the diagonal the count only enters total: with 3 identical pairs and 1 different, q is
      // 0.75 for the former and the background value for the latter.
      double q = row == column ? static_cast<double>(pairs[row][column]) / total
                               : background[row][column];
      if (q > 0.0) sum += q * log(q);
    }
  }
  return sum / LN2;
}

int testAlignment(Feature* feature, MA* ma, const unsigned char* seq1,
                  const unsigned char* seq2) {
  if (feature->min_score >= ma->score) return 1;
  clearStatistics(ma);
  clearTrinucleotideTables(feature);
  alignment_SG_stats_MA(seq1, seq2, 0, ma, feature, 1);
  // The minimum lets one repetitive table sink the record.
  double entropy = std::min({trinucleotideEntropy(feature->trinuc.same),
                             trinucleotideEntropy(feature->trinuc.first),
                             trinucleotideEntropy(feature->trinuc.second)});
  ma->entropy = static_cast<float>(entropy);
  ma->mutual_info = static_cast<float>(mutualInformation(feature->trinuc.pairs));
  // Mutual information is stored but does not affect the verdict.
  return Parameters.min_entropy > ma->entropy ? 1 : 0;
}

void filterAlignments(Feature* feature, const unsigned char* seq,
                      const unsigned char* data2, const int* chunkstart2) {
  MA* kept_first = nullptr;
  MA* kept_last = nullptr;
  MA* ma = feature->ma_first;
  // Invariant: kept_first .. kept_last links the kept records seen so far.
  while (ma) {
    MA* next = ma->next;
    if (testAlignment(feature, ma, seq, data2 + chunkstart2[ma->chunk2])) {
      freeAlignment(ma, feature->tuple_pool);
    } else {
      if (kept_last) kept_last->next = ma;
      else kept_first = ma;
      kept_last = ma;
    }
    ma = next;
  }
  // The last kept record may still point to a freed one.
  if (kept_last) kept_last->next = nullptr;
  feature->ma_first = kept_first;
  feature->ma_last = kept_last;
}
