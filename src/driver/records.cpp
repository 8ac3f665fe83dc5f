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
#include "driver/shard.h"
#include "postproc/sort.h"
#include "sequence/sequence_data.h"
#include "stats/significance.h"

ThreadPlan PlanThreads(int threads, int strands, int records) {
  ThreadPlan plan{threads > 1, 1, 0};
  const int scans = plan.strands_together ? strands : 1;
  if (records > 1 && threads >= 2 * scans) plan.records_together = std::min(records, threads / scans);
  const int left = threads - plan.records_together * scans;
  // With a thread to spare, chains go to a pool; otherwise each scan
  // assembles its own chains.
  plan.pool_workers = left > 0 ? left : 0;
  return plan;
}

void StartStrand(Feature* f, int reverse, int m, int length, int threshold, WorkPool* pool,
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

// Index lists, diagonal tables and key tables of one strand scan, roughly.
int64_t record_memory(int length) {
  int64_t keys = 0;
  for (int s = 0; s < nbseeds; s++) keys += (int64_t{1} << std::min(bitweight[s], 40)) * 8;
  return int64_t{length} * (16 * nbseeds + 48) + keys;
}

// One record searched in contexts of its own: counters and class counts
// from 0, messages held until it is merged.
struct RecordRun {
  int m = 0;
  int threshold = 0;
  int64_t memory = 0;
  Feature* context[2] = {nullptr, nullptr};
  HeldOutput held[2];
  std::thread runner;
  bool finished = false;  // under the loop's lock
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

void free_alignments(MA* ma, TuplePool* pool) {
  while (ma) {
    MA* next = ma->next;
    PoolReleaseTuples(pool, ma->tuples);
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
  int together;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<RecordRun*> runs;  // started, not yet merged, in record order
  std::vector<Feature*> spare_contexts;
  int running = 0;
  int64_t memory = 0;
  bool in_turn = false;  // a record had to be searched again: one at a time from now on
};

Feature* take_context(RecordLoop& loop) {
  Feature* f = nullptr;
  if (!loop.spare_contexts.empty()) {
    f = loop.spare_contexts.back();
    loop.spare_contexts.pop_back();
  } else {
    InitFeature(&f);
  }
  clear_counts(f);
  return f;
}

void start_record(RecordLoop& loop, int m) {
  RecordRun* run = new RecordRun;
  run->m = m;
  run->threshold = RecordThreshold(m);
  run->memory = record_memory(seqdata[0].chunksize[m]);
  for (int k = 0; k < 2; k++) {
    run->context[k] = take_context(loop);
    run->context[k]->held = &run->held[k];
  }
  {
    std::lock_guard<std::mutex> hold(loop.lock);
    loop.running += 1;
    loop.memory += run->memory;
    loop.runs.push_back(run);
  }
  run->runner = std::thread([&loop, run] {
    const int length = seqdata[0].chunksize[run->m];
    for (int k = 0; k < 2; k++)
      if (runs_strand(k)) StartStrand(run->context[k], k, run->m, length, run->threshold, loop.pool);
    for (int k = 0; k < 2; k++)
      if (runs_strand(k)) pthread_join(run->context[k]->thread, nullptr);
    {
      std::lock_guard<std::mutex> hold(loop.lock);
      run->finished = true;
      loop.running -= 1;
      loop.memory -= run->memory;
    }
    loop.changed.notify_all();
  });
}

// Merges the oldest record, which has finished.
void merge_oldest(RecordLoop& loop) {
  RecordRun* run = loop.runs.front();
  loop.runs.pop_front();
  run->runner.join();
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
    loop.spare_contexts.push_back(run->context[k]);
  }
  for (int k = 0; k < 2; k++) {
    features[k]->ma_first = features[k]->ma_last = nullptr;
  }
  delete run;
}

}  // namespace

void SearchRecordsTogether(int first, int end, int together, WorkPool* pool, ShardRun* shard) {
  RecordLoop loop;
  loop.pool = pool;
  loop.shard = shard;
  loop.together = together;
  int next = first;
  for (;;) {
    while (next < end && !searches_record(*shard, next)) next++;
    std::unique_lock<std::mutex> hold(loop.lock);
    while (next < end && !loop.in_turn && loop.running < loop.together &&
           (loop.running == 0 ||
            loop.memory + record_memory(seqdata[0].chunksize[next]) <= RECORD_MEMORY_BUDGET)) {
      hold.unlock();
      start_record(loop, next++);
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
      for (int k = 0; k < 2; k++)
        if (runs_strand(k)) StartStrand(features[k], k, next, length, threshold, pool);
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
