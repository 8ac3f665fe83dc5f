// The body of one strand worker: scan, regroup, filter and sort the
// alignments of one strand of one first-file record.
#include <pthread.h>

#include "assembly/assembly_line.h"
#include "driver/feature.h"
#include "driver/parameters.h"
#include "driver/run.h"
#include "postproc/filter.h"
#include "postproc/regroup.h"
#include "postproc/sort.h"
#include "seed/scan.h"
#include "sequence/sequence_data.h"

namespace {

// Fills f's alignment list: the record against the whole second file, or,
// for a single one-record file, the record against itself.
void scan(Feature* f) {
  const SequenceData& second = seqdata[1];
  if (nbfiles == 2 || seqdata[0].nbchunks > 1) {
    ScanTwoSequences(f->seq, f->seqlen, second.data, second.size, second.nbchunks,
                     second.chunksize, second.chunkstart, f);
  } else if (f->reverse == 1) {
    ScanSelfReverse(f->seq, seqdata[0].data + seqdata[0].chunkstart[f->chunk1], f->seqlen, f);
  } else {
    ScanSelfForward(f->seq, f->seqlen, f);
  }
}

}  // namespace

void* worker(void* arg) {
  Feature* f = static_cast<Feature*>(arg);
  if (f->pool) f->line = StartAssemblyLine(f->pool, f, f->seq, f->seqlen);
  scan(f);
  if (f->line) {
    EndAssemblyLine(f->line);
    f->line = nullptr;
    charge_cpu(f, &f->cpu_align);
  }
  progress_step(0);
  if (f->ma_first != nullptr) regroupAlignments(f);
  progress_step(1);
  progress_step(2);
  if (f->ma_first != nullptr) filterAlignments(f, f->seq, seqdata[1].data, seqdata[1].chunkstart);
  progress_step(3);
  progress_step(4);
  if (f->ma_first != nullptr) sortWorkerList(f);
  progress_step(5);
  charge_cpu(f, &f->cpu_postproc);
  pthread_exit(nullptr);
}
