#include "driver/records.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/fatal.h"
#include "core/held_output.h"
#include "core/ma.h"
#include "core/tuple.h"
#include "core/tuple_pool.h"
#include "driver/feature.h"
#include "driver/options.h"
#include "driver/run.h"
#include "driver/scan_settings.h"
#include "driver/shard.h"
#include "align/kernel_sweep.h"
#include "assembly/assemble.h"
#include "postproc/sort.h"
#include "seed/batch_scan.h"
#include "sequence/sequence_data.h"
#include "stats/significance.h"

namespace {
constexpr int MAX_WORKERS_PER_SCAN = 3;
}  // namespace

ThreadPlan PlanThreads(int threads, int strands, int records) {
  ThreadPlan plan{threads > 1, 1, 0, false};
  const int scans = plan.strands_together ? strands : 1;
  if (records > 1 && threads >= 2 * scans) plan.records_together = std::min(records, threads / scans);
  const int left = threads - plan.records_together * scans;
  // With a thread to spare, chains go to a pool; otherwise each scan
  // assembles its own chains.
  plan.pool_workers = left > 0 ? left : 0;
  // With threads to spare beside the assembly workers, each scan's index
  // look-ups get one of them.
  if (plan.pool_workers >= 3 * scans) {
    plan.read_ahead = true;
    plan.pool_workers -= scans;
  }
  // Three workers a scan keep up with its chains (the assembly takes about
  // one and a half times the scan's work on genome pairs); more only crowd
  // the memory the scans wait on, which slowed the scans and raised the
  // CPU time on the bacterial pair and on E. coli against itself.
  plan.pool_workers = std::min(plan.pool_workers, MAX_WORKERS_PER_SCAN * plan.records_together * scans);
  return plan;
}

void PrepareStrand(Feature* f, int reverse, int m, int length, int threshold, WorkPool* pool,
                   int dots_done) {
  unsigned char* letters = reverse ? data_rev : seqdata[0].data;
  f->ma_first = nullptr;
  f->ma_last = nullptr;
  f->chains.scan_pos = 0;
  f->chunk2 = 0;
  f->diag_shift = 0;
  f->dots_done = dots_done;
  f->min_score = threshold;
  f->seqlen = length;
  f->chunk1 = m;
  f->reverse = reverse;
  f->seq = letters + seqdata[0].chunkstart[m];
  f->pool = pool;
}

void StartStrand(Feature* f, int reverse, int m, int length, int threshold, WorkPool* pool,
                 int dots_done) {
  PrepareStrand(f, reverse, m, length, threshold, pool, dots_done);
  if (pthread_create(&f->thread, nullptr, worker, f) != 0)
    fatal(EXIT_ERROR, "ERROR :  cant create thread\nplease use mono-threaded moxil\n");
}

int RecordThreshold(int m) {
  const ParametersRecord& p = Parameters;
  return computeScoreThreshold(p.K, p.Lambda, firstSearchLength(seqdata[0], selected_chunk, m), seqdata[1].size, p.evalue);
}

void MergeRecord(Feature* forward, Feature* reverse, int m, ShardRun* shard) {
  MA* first = nullptr;
  MA* last = nullptr;
  mergeStrandLists(forward, reverse, &first, &last);
  if (Parameters.sort_group > 4) radixSortMA(&first, &last, 1 << 30, 1);
  if (!keep_record_list(shard, m, first, last))
    MergeSort_MALists(first, last, &results_first, &results_last);
}

void CheckRecordLength(int m) {
  if (seqdata[0].chunksize[m] < min_span)
    command_line_error("selected query chunk \"", filename[0].c_str(),
                       "\" is too small to be indexed, please change the seed with the -p ##-# "
                       "parameter");
}

namespace {

constexpr int SCORE_CLASSES = 32;
// Work memory of the records in flight, beyond the first one.
constexpr int64_t RECORD_MEMORY_BUDGET = int64_t{1} << 30;
// Letters of the records scanned together in one batch, and of a record
// that goes into a batch at all; the first-file records searched are split
// into about twice as many batches as run at a time, within these bounds.
constexpr int64_t BATCH_LETTERS_MIN = int64_t{1} << 12;
constexpr int64_t BATCH_LETTERS_MAX = int64_t{1} << 20;
constexpr int BATCH_RECORD_MAX = 1 << 17;
// Records of one batch: each holds a context until it is merged.
constexpr int BATCH_RECORDS = 512;

// Index lists, diagonal tables and key tables of one strand scan, roughly.
int64_t record_memory(int64_t length) {
  int64_t keys = 0;
  for (int s = 0; s < nbseeds; s++) keys += (int64_t{1} << std::min(bitweight[s], 40)) * 8;
  return length * (16 * nbseeds + 48) + keys;
}

struct Unit;

// One record searched in contexts of its own: counters and class counts
// from 0, messages held until it is merged.
struct RecordRun {
  int m = 0;
  int threshold = 0;
  Feature* context[2] = {nullptr, nullptr};
  HeldOutput held[2];
  Unit* unit = nullptr;
  bool finished = false;  // under the loop's lock
};

// What one runner thread searches: a record alone, or a batch of short
// records scanned together (each still in its own contexts).
struct Unit {
  std::vector<RecordRun*> runs;
  bool batch = false;
  int64_t memory = 0;
  Feature* base[2] = {nullptr, nullptr};  // batch: the strand contexts lending their buffers
  std::thread runner;
  int unmerged = 0;
};

bool runs_strand(int reverse) {
  const int mode = Parameters.strand_mode;
  return reverse ? mode != 0 : mode != 1;
}

// Counters and CPU times start from 0 for each record searched apart.
void clear_counts(Feature* f) {
  int* classes = f->counters.MAcount;
  std::fill(classes, classes + SCORE_CLASSES, 0);
  f->counters = StrandCounters{};
  f->counters.MAcount = classes;
  f->cpu = CpuClocks{};
}

void add_counts(Feature* to, const Feature* from) {
  to->cpu.preproc += from->cpu.preproc;
  to->cpu.chain += from->cpu.chain;
  to->cpu.align += from->cpu.align;
  to->cpu.postproc += from->cpu.postproc;
  StrandCounters& t = to->counters;
  const StrandCounters& f = from->counters;
  t.nb_keys_removed += f.nb_keys_removed;
  t.nb_single_hit += f.nb_single_hit;
  t.nb_single_hit_tests += f.nb_single_hit_tests;
  t.nb_single_hit_ext += f.nb_single_hit_ext;
  t.nb_align_tested += f.nb_align_tested;
  t.nb_chains_built += f.nb_chains_built;
  t.nb_align_detected += f.nb_align_detected;
  t.nb_grouping_tests += f.nb_grouping_tests;
  t.nb_align_postpros += f.nb_align_postpros;
  t.nb_align_linked += f.nb_align_linked;
  for (int i = 0; i < SCORE_CLASSES; i++) t.MAcount[i] += f.MAcount[i];
}

// Whether a strand searched from class counts 0 found what it finds after
// the records before it (class counts `before`): it never raised its
// threshold, and no class count plus the earlier ones passes the output
// limit while the threshold is below the class top.
bool same_as_in_turn(const Feature* alone, const int* before, int threshold) {
  if (alone->min_score != threshold) return false;
  for (int i = 0; i < SCORE_CLASSES; i++) {
    if (alone->counters.MAcount[i] == 0) continue;
    const int64_t top = (int64_t{1} << i) - 1;
    if (int64_t{before[i]} + alone->counters.MAcount[i] > Parameters.output_limit && threshold < top)
      return false;
  }
  return true;
}

// Frees the alignment records; their tuples go back to `pool`, or stay
// where they are when the pool is another thread's.
void free_alignments(MA* ma, TuplePool* pool) {
  while (ma) {
    MA* next = ma->next;
    if (pool) PoolReleaseTuples(pool, ma->tuples);
    std::free(ma);
    ma = next;
  }
}

// Searches one strand of record m again in the run's own context, after the
// records before it, as the one-at-a-time loop does; its dots were printed.
void search_in_turn(int reverse, const RecordRun& run, WorkPool* pool) {
  Feature* f = features[reverse];
  StartStrand(f, reverse, run.m, seqdata[0].chunksize[run.m], run.threshold, pool, INT_MAX);
  pthread_join(f->thread, nullptr);
}

struct RecordLoop {
  WorkPool* pool;
  ShardRun* shard;
  int together;           // units searched at the same time
  bool strands_together;  // a unit's two strands at the same time
  int64_t batch_letters;  // letters of one batch
  std::mutex lock;
  std::condition_variable changed;
  std::deque<RecordRun*> runs;  // started, not yet merged, in record order
  std::vector<Feature*> spare_contexts;
  std::vector<Feature*> spare_record_contexts;
  int running = 0;
  int64_t memory = 0;
  bool in_turn = false;  // a record had to be searched again: one at a time from now on
};

Feature* take_context(std::vector<Feature*>& spare, bool light) {
  Feature* f = nullptr;
  if (!spare.empty()) {
    f = spare.back();
    spare.pop_back();
  } else if (light) {
    InitRecordFeature(&f);
  } else {
    InitFeature(&f);
  }
  clear_counts(f);
  return f;
}

// Scans strand k of a batch's records together, then finishes each
// record's list in its own context.
void search_batch_strand(Unit* unit, int k) {
  Feature* base = unit->base[k];
  kernel_score_tables(substitution_matrix, base->kernel_scores);
  const int n = static_cast<int>(unit->runs.size());
  std::vector<AssemblySink> sinks;
  sinks.reserve(n);
  std::vector<BatchRecord> records(n);
  for (int i = 0; i < n; i++) {
    const RecordRun* run = unit->runs[i];
    Feature* f = run->context[k];
    const int length = seqdata[0].chunksize[run->m];
    PrepareStrand(f, k, run->m, length, run->threshold, nullptr, 0);
    LendWorkBuffers(base, f);
    sinks.emplace_back(f);
    records[i] = {f->seq, length, f, &sinks[i], RecordDotBudget(run->m)};
  }
  const SequenceData& second = seqdata[1];
  CpuClocks clocks{};
  ScanBatch(records.data(), n, second.data, second.size, second.nbchunks, second.chunksize,
            second.chunkstart, RunScanSettings(), base->key_tables, &clocks);
  Feature* charged = unit->runs[0]->context[k];
  charged->cpu.preproc += clocks.preproc;
  charged->cpu.chain += clocks.chain;
  charged->cpu.align += clocks.align;
  for (int i = 0; i < n; i++) {
    Feature* f = unit->runs[i]->context[k];
    f->cpu.mark = cpu_clock_us();
    FinishStrand(f);
    ReturnWorkBuffers(f);
  }
}

void search_batch(Unit* unit, bool strands_together) {
  if (strands_together && runs_strand(0) && runs_strand(1)) {
    std::thread reverse(search_batch_strand, unit, 1);
    search_batch_strand(unit, 0);
    reverse.join();
    return;
  }
  for (int k = 0; k < 2; k++)
    if (runs_strand(k)) search_batch_strand(unit, k);
}

void search_alone(Unit* unit, WorkPool* pool, bool strands_together) {
  RecordRun* run = unit->runs[0];
  const int length = seqdata[0].chunksize[run->m];
  for (int k = 0; k < 2; k++) {
    if (!runs_strand(k)) continue;
    StartStrand(run->context[k], k, run->m, length, run->threshold, pool);
    if (!strands_together) pthread_join(run->context[k]->thread, nullptr);
  }
  if (strands_together)
    for (int k = 0; k < 2; k++)
      if (runs_strand(k)) pthread_join(run->context[k]->thread, nullptr);
}

void start_unit(RecordLoop& loop, const std::vector<int>& records, bool batch) {
  Unit* unit = new Unit;
  unit->batch = batch;
  int64_t letters = 0;
  for (int m : records) {
    RecordRun* run = new RecordRun;
    run->m = m;
    run->threshold = RecordThreshold(m);
    run->unit = unit;
    for (int k = 0; k < 2; k++) {
      run->context[k] = take_context(batch ? loop.spare_record_contexts : loop.spare_contexts, batch);
      run->context[k]->held = &run->held[k];
    }
    unit->runs.push_back(run);
    letters += seqdata[0].chunksize[m];
  }
  if (batch)
    for (int k = 0; k < 2; k++) unit->base[k] = take_context(loop.spare_contexts, false);
  unit->memory = record_memory(letters) + (batch ? int64_t{8192} * static_cast<int64_t>(records.size()) : 0);
  unit->unmerged = static_cast<int>(records.size());
  {
    std::lock_guard<std::mutex> hold(loop.lock);
    loop.running += 1;
    loop.memory += unit->memory;
    for (RecordRun* run : unit->runs) loop.runs.push_back(run);
  }
  unit->runner = std::thread([&loop, unit] {
    if (unit->batch)
      search_batch(unit, loop.strands_together);
    else
      search_alone(unit, loop.pool, loop.strands_together);
    {
      std::lock_guard<std::mutex> hold(loop.lock);
      for (RecordRun* run : unit->runs) run->finished = true;
      loop.running -= 1;
      loop.memory -= unit->memory;
    }
    loop.changed.notify_all();
  });
}

// Merges the oldest record, which has finished.
void merge_oldest(RecordLoop& loop) {
  RecordRun* run = loop.runs.front();
  loop.runs.pop_front();
  Unit* unit = run->unit;
  if (unit->runner.joinable()) unit->runner.join();
  Feature* own[2] = {run->context[0], run->context[1]};
  for (int k = 0; k < 2; k++) {
    Feature* f = own[k];
    f->held = nullptr;
    if (!runs_strand(k)) continue;
    if (same_as_in_turn(f, features[k]->counters.MAcount, run->threshold)) {
      add_counts(features[k], f);
      WriteHeldOutput(run->held[k], result_stream());
    } else {
      free_alignments(f->ma_first, f->tuple_pool);
      f->ma_first = f->ma_last = nullptr;
      run->held[k] = HeldOutput{};
      search_in_turn(k, *run, loop.pool);
      own[k] = features[k];
      loop.in_turn = true;
    }
  }
  MergeRecord(own[0], own[1], run->m, loop.shard);
  for (int k = 0; k < 2; k++) {
    run->context[k]->ma_first = run->context[k]->ma_last = nullptr;
    (unit->batch ? loop.spare_record_contexts : loop.spare_contexts).push_back(run->context[k]);
  }
  for (int k = 0; k < 2; k++) {
    features[k]->ma_first = features[k]->ma_last = nullptr;
  }
  delete run;
  if (--unit->unmerged == 0) {
    for (int k = 0; k < 2; k++)
      if (unit->base[k]) loop.spare_contexts.push_back(unit->base[k]);
    delete unit;
  }
}

bool batchable(int m) { return seqdata[0].chunksize[m] <= BATCH_RECORD_MAX; }

// The records of the next unit from `next` on: a record too long for a
// batch alone, or consecutive short records up to the batch's letters.
std::vector<int> next_unit(const RecordLoop& loop, int& next, int end, bool& batch) {
  std::vector<int> records{next};
  batch = batchable(next);
  int64_t letters = seqdata[0].chunksize[next];
  next++;
  static_assert(BATCH_RECORDS <= BATCH_MAX_RECORDS);
  while (batch && next < end && static_cast<int>(records.size()) < BATCH_RECORDS) {
    if (!searches_record(*loop.shard, next)) {
      next++;
      continue;
    }
    if (!batchable(next) || letters + seqdata[0].chunksize[next] > loop.batch_letters) break;
    letters += seqdata[0].chunksize[next];
    records.push_back(next++);
  }
  return records;
}

int64_t batch_letters(const ShardRun& shard, int first, int end, int together) {
  int64_t letters = 0;
  for (int m = first; m < end; m++)
    if (searches_record(shard, m) && batchable(m)) letters += seqdata[0].chunksize[m];
  return std::clamp(letters / (2 * int64_t{together}), BATCH_LETTERS_MIN, BATCH_LETTERS_MAX);
}

}  // namespace

void SearchRecordsTogether(int first, int end, int together, bool strands_together,
                           WorkPool* pool, ShardRun* shard) {
  RecordLoop loop;
  loop.pool = pool;
  loop.shard = shard;
  loop.together = std::max(1, together);
  loop.strands_together = strands_together;
  loop.batch_letters = batch_letters(*shard, first, end, loop.together);
  int next = first;
  for (;;) {
    while (next < end && !searches_record(*shard, next)) next++;
    std::unique_lock<std::mutex> hold(loop.lock);
    while (next < end && !loop.in_turn && loop.running < loop.together &&
           (loop.running == 0 ||
            loop.memory + record_memory(seqdata[0].chunksize[next]) <= RECORD_MEMORY_BUDGET)) {
      hold.unlock();
      bool batch = false;
      const std::vector<int> records = next_unit(loop, next, end, batch);
      start_unit(loop, records, batch);
      while (next < end && !searches_record(*shard, next)) next++;
      hold.lock();
    }
    if (loop.runs.empty()) {
      hold.unlock();
      if (next == end) break;
      // One at a time from here on: the class counts of every record
      // before are known when it starts.
      const int threshold = RecordThreshold(next);
      const int length = seqdata[0].chunksize[next];
      for (int k = 0; k < 2; k++) {
        if (!runs_strand(k)) continue;
        StartStrand(features[k], k, next, length, threshold, pool);
        if (!strands_together) pthread_join(features[k]->thread, nullptr);
      }
      if (strands_together)
        for (int k = 0; k < 2; k++)
          if (runs_strand(k)) pthread_join(features[k]->thread, nullptr);
      MergeRecord(features[0], features[1], next, shard);
      for (int k = 0; k < 2; k++) features[k]->ma_first = features[k]->ma_last = nullptr;
      next++;
      continue;
    }
    loop.changed.wait(hold, [&] { return loop.runs.front()->finished; });
    hold.unlock();
    merge_oldest(loop);
  }
}
