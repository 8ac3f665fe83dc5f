#include "assembly/output_limit.h"

#include <cstdint>
#include <cstdio>

#include "core/feature.h"
#include "core/held_output.h"
#include "core/config.h"

// Class 0 holds scores <= 0, class i holds 2^(i-1) .. 2^i - 1.
static int score_class(int score) {
  int i = 0;
  for (unsigned v = score > 0 ? static_cast<unsigned>(score) : 0u; v != 0; v >>= 1) ++i;
  return i;
}

void UpdateOutputLimit(Feature* feature, int score) {
  int i = score_class(score);
  feature->counters.MAcount[i] += 1;
  int64_t top = (int64_t{1} << i) - 1;
  if (feature->counters.MAcount[i] > Parameters.output_limit && feature->min_score < top) {
    feature->min_score = static_cast<int>(top);
    // One write, so that the two strands' messages never cut into each other.
    HeldError(feature->held,
              "\n* Warning : \"-O limit reached => increasing score threshold\" \n"
              "the score threshold is now = %d\n",
              feature->min_score);
  }
}
