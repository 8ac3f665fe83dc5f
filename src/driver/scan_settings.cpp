/*
 * Copies the run's global configuration into the structs the scan takes, so the options, derived
 * distances and input must be final before RunScanSettings is called.
 */
#include "driver/scan_settings.h"

#include "core/config.h"
#include "sequence/sequence_data.h"

SeedTable RunSeedTable() {
  return {nbseeds, gp_motif, span, bitweight, Parameters.letter_code, Parameters.letter_masked};
}

ScanSettings RunScanSettings() {
  ScanSettings s{};
  s.rho = rho;
  s.delta = delta;
  s.chain_span = chain_span;
  s.delta_shift = gv_delta_shift;
  s.seeds = RunSeedTable();
  s.trim = Parameters.trim;
  s.max_occ = Parameters.max_occ;
  s.scanned_letters = seqdata[1].size;
  s.min_span = min_span;
  s.hit_criterion = Parameters.hit_criterion;
  s.tandem_distance = Parameters.tandem_distance;
  s.xdrop = Parameters.xdrop;
  s.matrix = substitution_matrix;
  s.dot_budget = Parameters.strand_mode == 2 ? 40 : 80;
  return s;
}

int RecordDotBudget(int chunk1) {
  // With -S 0 the budget comes from the per-record table; a single selected record gets 80 dots,
  // split 40 and 40 over two strands.
  if (selected_chunk == 0) return dots[chunk1];
  return Parameters.strand_mode == 2 ? 40 : 80;
}
