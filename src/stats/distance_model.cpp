// The seed-hit distance model: rho from the waiting time of a run of matches,
// delta from the drift of an indel random walk; and the trinucleotide-pair
// background of the two inputs.
#include "stats/distance_model.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/fatal.h"

WordPairProbabilities gv_word_pair_probabilities;

double intPower(double x, int n) {
  double result = (n & 1) ? x : 1.0;
  for (n >>= 1; n > 0; n >>= 1) {
    x *= x;
    if (n & 1) result *= x;
  }
  return result;
}

int waiting_time_distrib_2(double p, int w, double alpha) {
  const double c = intPower(p, w);
  const double e = c * (1.0 - p);
  const double target = 1.0 - alpha;
  const int slots = w + 1;
  double* last_k_prob = static_cast<double*>(std::calloc(static_cast<size_t>(slots), sizeof(double)));
  if (!last_k_prob) allocation_error("last_k_prob", "waiting_time_distrib_2()");
  int i = 0;
  double sum = 0.0, total = 0.0;
  // Invariant: total = P(first run of w matches ends at a position < i);
  // sum = the same for positions < i - w.
  while (total < target) {
    // A high mutation rate with a heavy seed makes the wait longer than any
    // chain the run could use; the limit also keeps the walk of computeDelta
    // within seconds and its arrays within a few tens of megabytes.
    if (i == RHO_LIMIT)
      fatal(EXIT_ERROR,
            "* Error : rho is larger than %ld, please lower the mutation rate (-m) or the "
            "seed weight (-p)\n",
            static_cast<long>(RHO_LIMIT));
    double& slot = last_k_prob[i % slots];
    if (i < w) {
      slot = 0.0;
    } else if (i == w) {
      slot = c;
    } else {
      sum += slot;  // written w + 1 steps earlier
      slot = e * (1.0 - sum);
    }
    total += slot;
    ++i;
  }
  std::free(last_k_prob);
  return i;
}

namespace {

// First and last index of a[0 .. degree] that is not 0 (first > last when all are).
void nonzero_range(const double* a, int degree, int* first, int* last) {
  *first = 0;
  while (*first <= degree && a[*first] == 0.0) ++*first;
  *last = degree;
  while (*last >= *first && a[*last] == 0.0) --*last;
}

// r = f * u truncated to `length` coefficients; f has degree df, u degree du.
// Terms outside the degrees are zero and are skipped, and so are the leading
// and trailing coefficients that underflowed to 0: all values are >= 0, so a
// skipped term would add exactly +0 and every r[k] is the same as with the
// full sums, in a fraction of the time for long walks.
void poly_product(const double* f, int df, const double* u, int du, double* r, int length) {
  int dr = df + du < length - 1 ? df + du : length - 1;
  int f_first, f_last, u_first, u_last;
  nonzero_range(f, df, &f_first, &f_last);
  nonzero_range(u, du, &u_first, &u_last);
  for (int k = 0; k <= dr; ++k) {
    double sum = 0.0;
    int j_first = std::max({k - df, 0, u_first, k - f_last});
    int j_last = std::min({k, du, u_last, k - f_first});
    for (int j = j_first; j <= j_last; ++j) sum += f[k - j] * u[j];
    r[k] = sum;
  }
  for (int k = dr + 1; k < length; ++k) r[k] = 0.0;
}

double* walk_array(int length, const char* variable) {
  double* a = static_cast<double*>(std::calloc(static_cast<size_t>(length), sizeof(double)));
  if (!a) allocation_error(variable, "randomwalk_probability_of_pos3()");
  return a;
}

}  // namespace

double* randomwalk_probability_of_pos3(double x, int a) {
  const int length = 2 * (a > 0 ? a : 0) + 1;
  double* u = walk_array(length < 3 ? 3 : length, "u");
  double* f = walk_array(length, "f");
  double* t = walk_array(length, "t");
  u[0] = x / 2;
  u[1] = 1 - x;
  u[2] = x / 2;
  f[0] = 1.0;
  int du = 2, df = 0;
  // Invariant: f = step^(steps taken so far), u = step^(2^bit).
  for (int bits = a; bits > 0; bits >>= 1) {
    if (bits & 1) {
      poly_product(f, df, u, du, t, length);
      df = df + du < length - 1 ? df + du : length - 1;
      std::swap(f, t);
    }
    if (bits >> 1 == 0) break;  // the last square would not be used
    poly_product(u, du, u, du, t, length);
    du = 2 * du < length - 1 ? 2 * du : length - 1;
    std::swap(u, t);
  }
  std::free(u);
  std::free(t);
  return f;
}

int computeDelta(double indel_rate, int rho, double alpha) {
  double* P = randomwalk_probability_of_pos3(indel_rate, rho);
  double mass = P[rho > 0 ? rho : 0];
  const double target = 1.0 - alpha;
  int d = 0;
  if (!(target <= mass || rho < 1)) {
    do {
      ++d;
      mass += P[rho - d] + P[rho + d];
    } while (!(mass >= target || d == rho));
  }
  std::free(P);
  return d;
}

WordPairProbabilities computeWordMutationProbabilities(const int* count1, const int* count2) {
  uint32_t a = 0, b = 0;
  for (int i = 0; i < 64; ++i) {
    a += static_cast<uint32_t>(count1[i]);
    b += static_cast<uint32_t>(count2[i]);
  }
  const double D = static_cast<double>(a) * static_cast<double>(b);
  WordPairProbabilities w;
  w.probabilities = static_cast<double**>(std::malloc(64 * sizeof(double*)));
  if (!w.probabilities) allocation_error("probabilities", "computeWordMutationProbabilities()");
  w.prtable = static_cast<double*>(std::malloc(4096 * sizeof(double)));
  if (!w.prtable) allocation_error("prtable", "computeWordMutationProbabilities()");
  for (int i = 0; i < 64; ++i) {
    w.probabilities[i] = w.prtable + 64 * i;
    for (int j = 0; j < 64; ++j)
      w.probabilities[i][j] = D == 0.0 ? 0.0 : (static_cast<double>(count1[i]) * count2[j]) / D;
  }
  gv_word_pair_probabilities = w;
  return w;
}
