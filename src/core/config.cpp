#include "core/config.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/fatal.h"

// clang-format off
ParametersRecord Parameters = {
    /* matrix_presets */ {{1, -3, -2, -3}, {2, -3, -2, -3}, {3, -3, -2, -3},
                          {5, -4, -3, -4}, {5, -4, -2, -4}},
    /* gap_presets */ {{-8, -2}, {-12, -4}, {-16, -4}, {-16, -4}, {-16, -4}},
    /* gap_open */ -16,
    /* gap_extend */ -4,
    /* cost_match */ 5,
    /* cost_transversion */ -4,
    /* cost_transition */ -3,
    /* cost_other */ -4,
    /* matrix_preset */ 3,
    /* K */ -1.0,
    /* Lambda */ -1.0,
    /* xdrop */ 25,
    /* trim */ 0.001,
    /* mutation_pct */ 25,
    /* mutation_rate */ 0.25,
    /* indel_pct */ 8,
    /* indel_rate */ 0.08,
    /* alpha_pct */ 5,
    /* alpha */ 0.05,
    /* hit_criterion */ 2,
    /* strand_mode */ 2,
    /* display_mode */ 1,
    /* output_format */ 0,
    /* output_limit */ 1000000,
    /* tandem_distance */ 16,
    /* min_entropy */ 2.8,
    /* evalue */ 10.0,
    /* window_min */ 64,
    /* window_max */ 65536,
    /* window_coef */ 16.0,
    /* sort_code */ 70,
    /* sort_group */ 7,
    /* alphabet */ "ACGTRYNUKWSMVHDBacgtrynukwsmvhdb",
    /* letter_code */ {0, 1, 2, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 1, 2, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0},
    /* complement_code */ {3, 2, 1, 0, 5, 4, 6, 0, 11, 9, 10, 8, 15, 14, 13, 12,
                           19, 18, 17, 16, 21, 20, 22, 16, 27, 25, 26, 24, 31, 30, 29, 28},
    /* letter_masked */ {0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                         0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1},
    /* max_occ */ 0,
};
// clang-format on

SubstitutionMatrix substitution_matrix = nullptr;
int max_abs_score = 0;
int full_matrix_given = 0;
int lowercase_masked = 0;
int selected_chunk = 0;
FILE* output_file = nullptr;
FILE* dotplot_file = nullptr;
std::string dotplot_path;

char* gp_motif[MAX_SEEDS] = {};
int span[MAX_SEEDS] = {};
int bitweight[MAX_SEEDS] = {};
int nbseeds = 0;
int min_span = 0;
int max_span = 0;

std::string filename[2];
int nbfiles = 0;

int rho = 0;
int delta = 0;
int chain_span = 0;

namespace {

// A rows x columns table: `rows` row pointers, then the cells row by row.
template <typename T>
T** directtable(int rows, int columns) {
  size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  void* block = std::malloc(static_cast<size_t>(rows) * sizeof(T*) + cells * sizeof(T));
  if (block == nullptr) allocation_error("itable", "int_directtable()");
  T** table = static_cast<T**>(block);
  T* cell = reinterpret_cast<T*>(table + rows);
  for (int i = 0; i < rows; i++) table[i] = cell + static_cast<size_t>(i) * columns;
  return table;
}

// A, C, G, T, R, Y in either case.
bool is_scored_nucleotide(int code) { return code % 16 <= 5; }

bool is_u(int code) { return code == 7 || code == 23; }

// Stores `value` in cell (i, j), raises max_abs_score, then lets U and u
// take the score of T (from cells already filled in row-major order).
void store_cell(int i, int j, int value) {
  int** m = substitution_matrix;
  m[i][j] = value;
  // |INT_MIN| does not fit an int: it counts as the largest int.
  int magnitude = value == INT_MIN ? INT_MAX : (value < 0 ? -value : value);
  if (magnitude > max_abs_score) max_abs_score = magnitude;
  if (is_u(i) && is_u(j))
    m[i][j] = m[3][3];
  else if (is_u(j))
    m[i][j] = m[i][3];
  else if (is_u(i))
    m[i][j] = m[3][j];
}

}  // namespace

int** int_directtable(int rows, int columns) { return directtable<int>(rows, columns); }

double** double_directtable(int rows, int columns) {
  return directtable<double>(rows, columns);
}

void ComputeSubstitutionMatrix() {
  const ParametersRecord& p = Parameters;
  for (int i = 0; i < 32; i++) {
    for (int j = 0; j < 32; j++) {
      int value = p.cost_other;
      if (is_scored_nucleotide(i) && is_scored_nucleotide(j)) {
        if (i % 16 == j % 16)
          value = p.cost_match;
        else if (i % 2 == j % 2)
          value = p.cost_transition;
        else
          value = p.cost_transversion;
      }
      store_cell(i, j, value);
    }
  }
}

void ComputeFullSubstitutionMatrix(const int values[16]) {
  for (int i = 0; i < 32; i++) {
    for (int j = 0; j < 32; j++) {
      int value = -max_abs_score;
      if (is_scored_nucleotide(i) && is_scored_nucleotide(j)) value = values[4 * (i % 4) + (j % 4)];
      store_cell(i, j, value);
    }
  }
  full_matrix_given = 1;
}

void CreateDefaultSeeds() {
  static const char* const defaults[2] = {"###-#@-##@##", "###--#-#--#-###"};
  for (int i = 0; i < 2; i++) {
    gp_motif[i] = strdup(defaults[i]);
    if (gp_motif[i] == nullptr) allocation_error("gp_motif", "CreateDefaultSeeds()");
  }
  span[0] = 12;
  span[1] = 15;
  bitweight[0] = 18;
  bitweight[1] = 18;
  nbseeds = 2;
  min_span = 12;
  max_span = 15;
}
