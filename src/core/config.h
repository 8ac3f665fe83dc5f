// The run's settings: the parameter record with its defaults, the letter
// tables, the substitution matrix and the seed table.
#pragma once

#include <cstdio>
#include <string>

using SubstitutionMatrix = int**;

struct ParametersRecord {
  int matrix_presets[5][4];
  int gap_presets[5][2];
  int gap_open;
  int gap_extend;
  int cost_match;
  int cost_transversion;
  int cost_transition;
  int cost_other;
  int matrix_preset;
  double K;
  double Lambda;
  int xdrop;
  double trim;
  int mutation_pct;
  double mutation_rate;
  int indel_pct;
  double indel_rate;
  int alpha_pct;
  double alpha;
  int hit_criterion;
  int strand_mode;
  int display_mode;
  int output_format;  // a standard form chosen with --format (0: none, -d rules)
  int output_limit;
  int tandem_distance;
  double min_entropy;
  double evalue;
  int window_min;
  int window_max;
  double window_coef;
  int sort_code;
  int sort_group;
  char alphabet[33];
  int letter_code[32];
  unsigned char complement_code[32];
  int letter_masked[32];
  int max_occ;  // --max-occ: keys seen more often in a record are left out; 0: no cap
};

extern ParametersRecord Parameters;

// Run-wide values beside the record (written by the main thread before any
// worker starts, read-only afterwards).
extern SubstitutionMatrix substitution_matrix;
extern int max_abs_score;
extern int full_matrix_given;
extern int lowercase_masked;
extern int selected_chunk;
extern FILE* output_file;  // nullptr: results go to standard output
// --dotplot: the picture's file, opened when the option is read (nullptr: none).
extern FILE* dotplot_file;
extern std::string dotplot_path;

constexpr int MAX_SEEDS = 32;
extern char* gp_motif[MAX_SEEDS];
extern int span[MAX_SEEDS];
extern int bitweight[MAX_SEEDS];
extern int nbseeds;
extern int min_span;
extern int max_span;

extern std::string filename[2];
extern int nbfiles;

extern int rho;
extern int delta;
extern int chain_span;

// The stream results are written to: the -o file or standard output.
inline FILE* result_stream() { return output_file ? output_file : stdout; }

// A rows x columns table in one allocation: the row pointers, then the rows.
int** int_directtable(int rows, int columns);
double** double_directtable(int rows, int columns);

// Fills substitution_matrix from the four costs (U and u score as T).
void ComputeSubstitutionMatrix();

// Fills substitution_matrix from 16 scores in ACGT order, row letter first
// (value 4 * row + column); pairs with other letters score -max_abs_score as
// it stands when the cell is written. Sets full_matrix_given.
void ComputeFullSubstitutionMatrix(const int values[16]);

// The two default seed patterns with their spans and weights.
void CreateDefaultSeeds();
