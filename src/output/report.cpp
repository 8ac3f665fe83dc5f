/*
 * Formats the run report in two parts: the inputs and parameters, then the statistical constants,
 * work counters and CPU times. printParametersTo describes the files, seeds, scoring matrix and
 * thresholds, taking GC content from the frequency table it is given. printStatisticsTo prints one
 * block per forward/reverse pair of work contexts, and the second pair only when no single chunk
 * was selected. Apart from the arguments, the values are read from run-wide globals, which must be
 * filled in before either is called.
 */
#include "output/report.h"

#include <cstdint>

#include "core/feature.h"
#include "core/config.h"
#include "sequence/sequence_data.h"

// Columns 1 and 2 are C and G in the ACGT order of the letter codes; the table holds fractions,
// hence the factor of 100.
static double gcPercent(double** base_frequencies, int row) {
  return 100 * (base_frequencies[row][1] + base_frequencies[row][2]);
}

static void printFiles(FILE* out, double** base_frequencies) {
  const SequenceData& first = seqdata[0];
  const SequenceData& second = seqdata[1];
  fputs(nbfiles == 1 ? "  DNA file : " : "  first DNA file : ", out);
  double gc1 = gcPercent(base_frequencies, 0);
  // selected_chunk counts from 1, with 0 meaning the whole file, so the index into chunksize is
  // one less. Selecting chunk 3 reads chunksize[2].
  if (selected_chunk >= 1)
    fprintf(out, "\"%s\", %d chunk(s), selected chunk: %d (size : %d bp, GC: %2.2f%%)\n",
            filename[0].c_str(), first.nbchunks, selected_chunk,
            first.chunksize[selected_chunk - 1], gc1);
  else
    fprintf(out, "\"%s\", %d chunk(s), (overall size : %d bp, GC: %2.2f%%)\n",
            filename[0].c_str(), first.nbchunks, first.size, gc1);
  // Row 1 of the frequency table is read only when there is a second file.
  if (nbfiles == 2) {
    fputs("  second DNA file : ", out);
    fprintf(out, "\"%s\"  %d chunk(s), (overall size : %d bp,  GC: %2.2f%%)\n\n",
            filename[1].c_str(), second.nbchunks, second.size, gcPercent(base_frequencies, 1));
  }
}

// The ACGT block of the matrix in use, one row per line.
static void printMatrixBlock(FILE* out) {
  // The line break is written before each row except the first, and the last row is ended after
  // the loop.
  for (int i = 0; i < 4; ++i) {
    if (i > 0) fputs("\n", out);
    fputs("\t", out);
    for (int j = 0; j < 4; ++j) fprintf(out, j > 0 ? ",%2d" : "%2d", substitution_matrix[i][j]);
  }
  fputs("\n", out);
}

void printParametersTo(FILE* out, double** base_frequencies) {
  fputs("\n", out);
  fputs("-------------------------------------------------------------------------------\n", out);
  printFiles(out, base_frequencies);
  fputs("* Parameters\n", out);
  // gp_motif, bitweight and span are parallel arrays and need an entry for each of the nbseeds
  // seeds.
  for (int i = 0; i < nbseeds; ++i)
    fprintf(out, "  seed[%d]: pattern = \"%s\", weight = %d bits, span = %d bases\n", i,
            gp_motif[i], bitweight[i], span[i]);
  fprintf(out, " original substitution costs (match,mismatch,transition,other) = %d,%d,%d,%d\n",
          Parameters.cost_match, Parameters.cost_transversion, Parameters.cost_transition,
          Parameters.cost_other);
  printMatrixBlock(out);
  fprintf(out, "  gap costs (open,extend) = %d,%d\n", Parameters.gap_open, Parameters.gap_extend);
  fprintf(out, "  x-drop cost = %d\n", Parameters.xdrop);
  fprintf(out, "  mutation rate = %d%%\n", Parameters.mutation_pct);
  fprintf(out, "  indels rate = %d%%\n", Parameters.indel_pct);
  fprintf(out, "  tolerance  = %d%%\n", Parameters.alpha_pct);
}

static void printCounter(FILE* out, const char* label, int64_t f, int64_t r) {
  // The casts to long long match %lld on platforms where int64_t is another type.
  fprintf(out, "  %s =   f:%9lld   r:%9lld   total:%9lld \n", label, static_cast<long long>(f),
          static_cast<long long>(r), static_cast<long long>(f) + r);
}

static void printTime(FILE* out, const char* label, int64_t f, int64_t r, int64_t pair_total) {
  // The small addend keeps the division defined when no CPU time was recorded. The cast truncates,
  // so 2 s out of 3 s shows as 66% and the four shares may add up to less than 100.
  long share = static_cast<long>(100.0 * static_cast<double>(f + r) /
                                 (static_cast<double>(pair_total) + 0.000001));
  // Times are held in microseconds: 1500000 prints as 1.50s.
  fprintf(out, "  %s cpu-time =   f:%8.2fs   r:%8.2fs   total:%8.2fs [%ld%%]\n", label,
          f / 1000000.0, r / 1000000.0, (f + r) / 1000000.0, share);
}

static void printBlock(FILE* out, const Feature* f, const Feature* r) {
  fputs("  ----\n", out);
  printCounter(out, "# keys removed    ", f->counters.nb_keys_removed, r->counters.nb_keys_removed);
  fputs("  -\n", out);
  printCounter(out, "# single hit      ", f->counters.nb_single_hit, r->counters.nb_single_hit);
  // The test and extension counters appear only under hit criterion 1, so the number of lines in a
  // block varies with it.
  if (Parameters.hit_criterion == 1) {
    printCounter(out, "# single hit tests", f->counters.nb_single_hit_tests, r->counters.nb_single_hit_tests);
    printCounter(out, "# single hit ext.s", f->counters.nb_single_hit_ext, r->counters.nb_single_hit_ext);
  }
  printCounter(out, "# chains built    ", f->counters.nb_chains_built, r->counters.nb_chains_built);
  printCounter(out, "# align. tested   ", f->counters.nb_align_tested, r->counters.nb_align_tested);
  printCounter(out, "# align. detected ", f->counters.nb_align_detected, r->counters.nb_align_detected);
  fputs("  -\n", out);
  printCounter(out, "# grouping tests  ", f->counters.nb_grouping_tests, r->counters.nb_grouping_tests);
  printCounter(out, "# align. linked   ", f->counters.nb_align_linked, r->counters.nb_align_linked);
  printCounter(out, "# align. postpros ", f->counters.nb_align_postpros, r->counters.nb_align_postpros);
  fputs("  ----\n", out);
  // The total covers both strands and all four phases of this pair alone, so the percentages are
  // relative to the pair and not to the whole run.
  int64_t total = f->cpu.preproc + r->cpu.preproc + f->cpu.chain + r->cpu.chain +
                  f->cpu.align + r->cpu.align + f->cpu.postproc + r->cpu.postproc;
  printTime(out, "pre-proc.", f->cpu.preproc, r->cpu.preproc, total);
  // The label follows the hit criterion, and both spellings are padded to the same width to keep
  // the columns aligned.
  printTime(out, Parameters.hit_criterion == 1 ? "ch./hit. " : "chain.   ", f->cpu.chain,
            r->cpu.chain, total);
  printTime(out, "align.   ", f->cpu.align, r->cpu.align, total);
  printTime(out, "post-pro.", f->cpu.postproc, r->cpu.postproc, total);
}

void printStatisticsTo(FILE* out, Feature* const contexts[4], int real_time_spent) {
  fputs("* Statistical parameters\n", out);
  fprintf(out, "  lambda = %g\n", Parameters.Lambda);
  fprintf(out, "  K      = %g\n", Parameters.K);
  fprintf(out, "  rho    = %d\n", rho);
  fprintf(out, "  delta  = %d\n", delta);
  printBlock(out, contexts[0], contexts[1]);
  // contexts[2] and contexts[3] are dereferenced only when no chunk is selected; the first two
  // must always be valid.
  if (selected_chunk == 0) printBlock(out, contexts[2], contexts[3]);
  fprintf(out, "     real-time spent = %ds\n", real_time_spent);
}
