// Small helpers of the seed tests: seed tables, letter codes, random text.
#pragma once

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/config.h"
#include "driver/scan_settings.h"
#include "seed/scan.h"
#include "support/common_fixture.h"

namespace seedtest {

// Installs the given patterns (already in span order) as the seed table.
inline void SetSeeds(const std::vector<std::string>& patterns) {
  nbseeds = 0;
  min_span = 1 << 30;
  max_span = 0;
  for (const std::string& p : patterns) {
    gp_motif[nbseeds] = strdup(p.c_str());
    span[nbseeds] = (int)p.size();
    bitweight[nbseeds] = 0;
    for (char c : p) bitweight[nbseeds] += c == '#' ? 2 : c == '@' ? 1 : 0;
    if (span[nbseeds] < min_span) min_span = span[nbseeds];
    if (span[nbseeds] > max_span) max_span = span[nbseeds];
    nbseeds++;
  }
}

// Letter codes of `text` (positions in the 32-letter alphabet), plus one 0.
inline std::vector<unsigned char> Encode(const std::string& text) {
  return test_support::codes(text);
}

inline std::string RandomText(int n, unsigned seed, const char* letters = "ACGT") {
  std::mt19937 rng(seed);
  const int k = (int)std::strlen(letters);
  std::string s;
  for (int i = 0; i < n; i++) s += letters[rng() % k];
  return s;
}

// Installs the default four-cost substitution matrix once.
inline void EnsureMatrix() {
  if (!substitution_matrix) {
    substitution_matrix = int_directtable(32, 32);
    ComputeSubstitutionMatrix();
  }
}

// The default matrix and the reach of the default statistics: rho 135,
// delta 6, the chain span they give and the neighbour order of delta.
inline void UseDefaultReach() {
  EnsureMatrix();
  rho = 135;
  delta = 6;
  chain_span = rho + delta + 1;
  std::free(gv_delta_shift);
  gv_delta_shift = nullptr;
  initialise_deltashift(delta);
}

}  // namespace seedtest
