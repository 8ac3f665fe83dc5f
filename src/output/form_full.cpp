// Form 1: positions, names, scores, mutation statistics and the alignment text.
#include <cstdio>

#include "align/display.h"
#include "core/config.h"
#include "output/forms.h"

void printEntryFull(const MA* ma, const EntryValues& v) {
  FILE* out = result_stream();
  printEntryPositions(ma, v);
  fprintf(out, "* \"%s\" (%d bp) / \"%s\" (%d bp)\n", v.name1, v.L1, v.name2, v.L2);
  fprintf(out, "* score = %d : bitscore = %.2f\n", ma->score, static_cast<float>(v.bits));
  const int* codon = ma->mismatch_codon1;
  // The double is narrowed to float before printing, so a probability far below 1e-45 shows as
  // 0.00e+00.
  float probability = static_cast<float>(tripletMutationProbability(codon[0], codon[1], codon[2]));
  fprintf(out, "* mutations per triplet %d, %d, %d (%.2e) | ts : %d tv : %d | entropy : %g\n\n",
          codon[0], codon[1], codon[2], probability, ma->transitions, ma->transversions,
          ma->entropy);
  // The letters must come from the strand the alignment was found on, since left1 and right1 count
  // along it; firstRecordLetters picks the buffer from ma->reverse.
  display_alignment_SG_MA(firstRecordLetters(ma), secondRecordLetters(ma), ma);
}
