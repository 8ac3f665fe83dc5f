// Karlin-Altschul Lambda and K for the ACGT scores and the base composition.
#include "stats/karlin.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/fatal.h"
#include "core/config.h"

// Turns the base counts of the two inputs into letter and letter-pair probabilities, solves for
// Lambda, then derives K. Each step feeds the next: frequencies, pair table, Lambda, K. Lambda and
// K both reread the ACGT block of substitution_matrix, so it must stay the same between the two
// calls, or K would combine a Lambda with other scores.
BaseFrequencies gv_base_frequencies = nullptr;
PairProbabilities gv_pair_probabilities = nullptr;

namespace {

constexpr int64_t K_TABLE_LIMIT = 4194304;
constexpr int K_TERMS = 19;

// The ACGT block of the matrix, first-file letter first.
struct Scores {
  int s[4][4];
  int smin;
  int smax;
};

Scores acgt_scores() {
  Scores sc;
  // Starting both at 0 keeps smin <= 0 <= smax, so the index of the zero sum in computeK is never
  // negative.
  sc.smin = 0;
  sc.smax = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      sc.s[i][j] = substitution_matrix[i][j];
      if (sc.s[i][j] < sc.smin) sc.smin = sc.s[i][j];
      if (sc.s[i][j] > sc.smax) sc.smax = sc.s[i][j];
    }
  return sc;
}

[[noreturn]] void statistics_error(const char* message) {
  std::fprintf(stderr, "%s", message);
  fatal(EXIT_ERROR, " \n");
}

[[noreturn]] void lambda_error() {
  statistics_error(
      "* Error : \"Lambda value cannot be computed\\n\" \" Most common reason is a strong AT/GC "
      "sequence bias ...\\n\" \" Please fix it with the -L option, or change the scoring system "
      "with the -C parameter\\n\" \" Example : -C 5,-4\\n\"");
}

// f(lambda) = sum of p * exp(lambda * s), i outer and j inner.
double moment(PairProbabilities p, const Scores& sc, double lambda) {
  double f = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) f += p[i][j] * std::exp(lambda * sc.s[i][j]);
  return f;
}

double* zeroed_doubles(int64_t n, const char* variable) {
  double* a = static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double)));
  if (!a) allocation_error(variable, "computeK()");
  return a;
}

}  // namespace

BaseFrequencies computeBaseFrequencies(int* first_counts, int* second_counts) {
  BaseFrequencies f = double_directtable(2, 4);
  int* counts[2] = {first_counts, second_counts};
  for (int r = 0; r < 2; ++r) {
    unsigned total = 0;
    for (int b = 0; b < 4; ++b) total += static_cast<unsigned>(counts[r][b]);
    // An all-zero file would divide by zero; it becomes 1, 1, 1, 1 in the caller's own array,
    // giving 0.25 per letter.
    if (total == 0) {
      for (int b = 0; b < 4; ++b) counts[r][b] = 1;
      total = 4;
    }
    for (int b = 0; b < 4; ++b) f[r][b] = static_cast<double>(counts[r][b]) / total;
  }
  gv_base_frequencies = f;
  return f;
}

PairProbabilities computePairProbabilities(BaseFrequencies f) {
  PairProbabilities p = double_directtable(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) p[i][j] = f[0][i] * f[1][j];
  gv_pair_probabilities = p;
  return p;
}

double computeLambda(PairProbabilities p) {
  const Scores sc = acgt_scores();
  double mu = 0.0;
  bool reachable = false;  // a positive score that can occur: f grows without bound
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      mu += p[i][j] * sc.s[i][j];
      if (sc.s[i][j] > 0 && p[i][j] > 0.0) reachable = true;
    }
  // f(0) = 1 and f is convex, so a negative mean with a reachable positive score gives exactly one
  // root above 0. Without such a score f stays below 1 and the doubling loop would not end.
  if (mu >= 0.0 || !reachable) lambda_error();

  // Uniform bases with scores +1/-1: f(1) is about 0.96, so the bracket becomes [1, 2], and
  // bisection closes on ln 3, about 1.0986.
  double lo = 0.0, hi = 1.0;
  while (moment(p, sc, hi) < 1.0) {
    lo = hi;
    hi = 2.0 * hi;
  }
  double mid = 0.0;
  // Invariant: f(lo) <= 1 <= f(hi).
  while (hi - lo > 1e-9) {
    mid = (lo + hi) * 0.5;
    if (moment(p, sc, mid) > 1.0)
      hi = mid;
    else
      lo = mid;
  }
  return mid;
}

double computeK(PairProbabilities p, double Lambda) {
  const Scores sc = acgt_scores();
  const int64_t smin = sc.smin, smax = sc.smax;
  // 64-bit arithmetic lets a huge score range reach the limit check without overflow. Scores 5/-4
  // give n = 201 and zero = 80; 19 terms span indexes 4 to 175.
  const int64_t n = 20 * (smax - smin + 1) + 1;
  if (n > K_TABLE_LIMIT)
    statistics_error(
        "* Error : \"compute K is not possible, because the scores given (-C parameter) are too "
        "large\\n\"");
  double* pr = zeroed_doubles(n, "pr");
  double* pr_new = zeroed_doubles(n, "pr_new");
  const int64_t zero = 20 * -smin;  // index of the score sum 0
  pr[zero] = 1.0;

  // Slope of moment() at Lambda.
  double h_prime = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      h_prime += p[i][j] * sc.s[i][j] * std::exp(Lambda * sc.s[i][j]);

  double sigma = 0.0;
  for (int k = 1; k <= K_TERMS; ++k) {
    // pr holds the distribution of the sum of k - 1 pair scores.
    for (int64_t x = -smin; x <= n - smax - 1; ++x) {
      if (pr[x] == 0.0) continue;  // adds nothing
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pr_new[x + sc.s[i][j]] += pr[x] * p[i][j];
    }
    // The buffers swap below, and the next round accumulates with +=, so the old one must be
    // cleared first.
    for (int64_t x = 0; x < n; ++x) pr[x] = 0.0;
    double neg = 0.0;
    for (int64_t x = 0; x < zero; ++x) {
      double factor = std::exp(Lambda * static_cast<double>(x - zero));
      if (factor > 1e17) statistics_error("* Error : \"compute K,  exponent is too large\\n\"");
      neg += factor * pr_new[x];
    }
    double pos = 0.0;
    for (int64_t x = zero; x < n; ++x) pos += pr_new[x];
    // Term k adds P(sum >= 0) plus the negative sums weighted by exp(Lambda * sum), divided by k.
    sigma += (neg + pos) / k;
    double* swap = pr;
    pr = pr_new;
    pr_new = swap;
  }
  std::free(pr);
  std::free(pr_new);
  return Lambda * (std::exp(-2.0 * sigma) / (Lambda * h_prime)) / (1.0 - std::exp(-Lambda));
}
