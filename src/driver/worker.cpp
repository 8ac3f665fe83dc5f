// The body of one strand worker: scan, regroup, filter and sort the
// alignments of one strand of one first-file record.
#include <pthread.h>

#include "align/kernel_sweep.h"
#include "core/feature.h"
#include "core/config.h"
#include "driver/run.h"
#include "driver/scan_settings.h"
#include "assembly/assemble.h"
#include "assembly/assembly_line.h"
#include "postproc/filter.h"
#include "postproc/regroup.h"
#include "postproc/sort.h"
#include "seed/scan.h"
#include "sequence/sequence_data.h"

namespace {

// Fills f's alignment list: the record against the whole second file, or,
// for a single one-record file, the record against itself.
void scan(Feature* f, ChainSink& assembler, const ScanSettings& settings) {
  const SequenceData& second = seqdata[1];
  if (nbfiles == 2 || seqdata[0].nbchunks > 1) {
    ScanTwoSequences(f->seq, f->seqlen, second.data, second.size, second.nbchunks,
                     second.chunksize, second.chunkstart, settings, f, assembler);
  } else if (f->reverse == 1) {
    ScanSelfReverse(f->seq, seqdata[0].data + seqdata[0].chunkstart[f->chunk1], f->seqlen, settings, f, assembler);
  } else {
    ScanSelfForward(f->seq, f->seqlen, settings, f, assembler);
  }
}

}  // namespace

void* worker(void* arg) {
  Feature* f = static_cast<Feature*>(arg);
  kernel_score_tables(substitution_matrix, f->kernel_scores);  // what assembly scores with
  ScanSettings settings = RunScanSettings();
  settings.dot_budget = RecordDotBudget(f->chunk1);
  // A reader thread pays off on a long second file.
  settings.read_ahead = f->read_ahead && seqdata[1].size >= (1 << 20);
  if (f->pool) {  // chains assembled by the pool, committed in scan order
    AssemblyLine* line = StartAssemblyLine(f->pool, f, f->seq, f->seqlen);
    LineSink assembler(line, settings.hit_criterion == 1);
    scan(f, assembler, settings);
    EndAssemblyLine(line);
    charge_cpu(&f->cpu, &f->cpu.align);
  } else {
    AssemblySink assembler(f);
    scan(f, assembler, settings);
  }
  FinishStrand(f);
  pthread_exit(nullptr);
}

void FinishStrand(Feature* f) {
  progress_step(0);
  if (f->ma_first != nullptr) regroupAlignments(f);
  progress_step(1);
  progress_step(2);
  if (f->ma_first != nullptr) filterAlignments(f, f->seq, seqdata[1].data, seqdata[1].chunkstart);
  progress_step(3);
  progress_step(4);
  if (f->ma_first != nullptr) sortWorkerList(f);
  progress_step(5);
  charge_cpu(&f->cpu, &f->cpu.postproc);
}
