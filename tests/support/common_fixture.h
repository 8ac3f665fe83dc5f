// Set-up shared by the unit tests: letter codes, the default scoring and a
// described record list.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "align/kernel.h"
#include "core/ma.h"
#include "core/config.h"
#include "sequence/sequence_data.h"

namespace test_support {

// Letter codes of `letters` (positions in the 32-letter alphabet), plus one 0.
inline std::vector<unsigned char> codes(const std::string& letters) {
  std::vector<unsigned char> out;
  for (char ch : letters)
    out.push_back(
        static_cast<unsigned char>(std::strchr(Parameters.alphabet, ch) - Parameters.alphabet));
  out.push_back(0);
  return out;
}

// Match 5, transversion -4, transition -3, other -4, gaps -16/-4.
inline void default_costs() {
  Parameters.cost_match = 5;
  Parameters.cost_transversion = -4;
  Parameters.cost_transition = -3;
  Parameters.cost_other = -4;
  Parameters.gap_open = -16;
  Parameters.gap_extend = -4;
}

// The default costs in substitution_matrix (allocated on first use), delta 3.
inline void default_scoring() {
  if (substitution_matrix == nullptr) substitution_matrix = int_directtable(32, 32);
  default_costs();
  ComputeSubstitutionMatrix();
  delta = 3;
}

// The current scoring globals as the kernel takes them.
inline KernelScoring kernel_scoring() {
  return {substitution_matrix, Parameters.gap_open, Parameters.gap_extend, delta};
}

// A sequence of nbchunks records over `letters` (which end with one extra 0).
inline SequenceData describe(std::vector<unsigned char>& letters, int nbchunks, char** names,
                             int* sizes, int* starts) {
  SequenceData d;
  d.data = letters.data();
  d.size = static_cast<int>(letters.size()) - 1;
  d.nbchunks = nbchunks;
  d.chunkname = names;
  d.chunksize = sizes;
  d.chunkstart = starts;
  return d;
}

// An alignment record allocated the way assembly allocates (calloc), holding
// `tuples`; the code under test may free it.
inline MA* new_ma(int left1, int left2, int right1, int right2, int score, tuple* tuples,
                  int chunk2 = 0) {
  MA* m = static_cast<MA*>(std::calloc(1, sizeof(MA)));
  m->left1 = left1;
  m->left2 = left2;
  m->right1 = right1;
  m->right2 = right2;
  m->score = score;
  m->tuples = tuples;
  m->chunk2 = chunk2;
  return m;
}

}  // namespace test_support
