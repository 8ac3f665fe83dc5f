#include "assembly/assembly_line.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "assembly/assemble.h"
#include "core/config.h"
#include "core/fatal.h"
#include "core/feature.h"
#include "core/held_output.h"
#include "core/ma.h"
#include "core/tuple.h"
#include "core/tuple_pool.h"
#include "core/work_pool.h"

namespace {

constexpr int SCORE_CLASSES = 32;
// Tasks handed over and not yet committed, at most: the scan waits for the
// oldest before it hands over more.
constexpr size_t MAX_TASKS_IN_FLIGHT = 1024;
// A task takes this many chains or tuples at most: each task hand-over may
// wake a worker, which costs the scan a system call.
constexpr size_t CHAINS_PER_TASK = 2048;
constexpr int64_t TUPLES_PER_TASK = 16384;

// One chain handed over, with what its assembly ahead gave.
struct Chain {
  tuple* tuples;   // the chain, consumed by its assembly
  tuple* spare;    // a copy for assembling again at the chain's turn, or null
  const unsigned char* s2;
  int L2;
  int chunk2;
  int threshold;   // the owner's threshold when the chain was handed over
  int ntuples;
  MA* ma_first;
  MA* ma_last;
  int detected;
  int classes_end;  // its candidates' classes end here in the task's list
  int held_index;   // its messages in the task's list, or -1
};

// A candidate score class and how many candidates fell in it.
struct ClassCount {
  int score_class;
  int count;
};

// Chains handed over together are assembled by one task, in order.
struct ChainJob {
  std::vector<Chain> chains;
  std::vector<ClassCount> classes;  // by chain, in chain order
  std::vector<HeldOutput> held;     // of the chains that wrote messages
  std::vector<tuple*> released;  // tuples the assemblies dropped, for the owner's pool
  int64_t ntuples = 0;
  int64_t cpu_us = 0;
  std::atomic<bool> done{false};
};

int64_t thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

tuple* copy_chain(const tuple* t, TuplePool* pool) {
  tuple* head = nullptr;
  tuple** tail = &head;
  for (; t; t = t->next) {
    *tail = PoolTuple(pool, t->pos, t->diag, t->size);
    tail = &(*tail)->next;
  }
  return head;
}

int chain_length(const tuple* t) {
  int n = 0;
  for (; t; t = t->next) n++;
  return n;
}

// A context for assembling chains ahead: kernel rows and class counters.
Feature* new_scratch() {
  Feature* f = static_cast<Feature*>(std::calloc(1, sizeof(Feature)));
  if (f == nullptr) allocation_error("feature", "StartAssemblyLine()");
  allocate_kernel_rows(BUFFER01_SIZE, f);
  CreateCountMA(f);
  f->tuple_pool = static_cast<TuplePool*>(std::calloc(1, sizeof(TuplePool)));
  if (f->tuple_pool == nullptr) allocation_error("feature", "StartAssemblyLine()");
  return f;
}

void free_scratch(Feature* f) {
  std::free(f->buffer01);
  std::free(f->tuple_pool->ready);
  std::free(f->tuple_pool);
  std::free(f->counters.MAcount);
  std::free(f);
}

void free_alignments(MA* ma, TuplePool* pool) {
  while (ma) {
    MA* next = ma->next;
    PoolReleaseTuples(pool, ma->tuples);
    std::free(ma);
    ma = next;
  }
}

}  // namespace

struct AssemblyLine {
  WorkPool* pool;
  Feature* owner;
  const unsigned char* s1;
  int L1;
  // Touched by the scan thread only.
  std::deque<ChainJob*> jobs;  // given to tasks, not committed, in hand-over order
  ChainJob* open = nullptr;    // chains handed over and not yet given to a task
  int64_t uncommitted_tuples = 0;
  // largest_class_count of the owner, which only commits change: drawn at
  // the start and after each commit.
  int raising_count = 0;
  // Shared with the workers, under `lock`.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Feature*> idle_scratch;  // work contexts of assemblies ahead
  std::vector<Feature*> all_scratch;
  std::atomic<int> tasks_running{0};   // submitted and not yet finished
};

namespace {

Feature* take_scratch(AssemblyLine* line) {
  {
    std::lock_guard<std::mutex> hold(line->lock);
    if (!line->idle_scratch.empty()) {
      Feature* f = line->idle_scratch.back();
      line->idle_scratch.pop_back();
      return f;
    }
  }
  Feature* f = new_scratch();
  std::lock_guard<std::mutex> hold(line->lock);
  line->all_scratch.push_back(f);
  return f;
}

// Assembles the task's chains ahead of their turn in the scratch context
// `f`: each under the owner's threshold as it stood at its hand-over, with
// class counts from 0 (MAcount is all 0 between chains).
void assemble_ahead(AssemblyLine* line, ChainJob* job, Feature* f) {
  const Feature* owner = line->owner;
  f->diag_shift = owner->diag_shift;
  f->reverse = owner->reverse;
  f->chunk1 = owner->chunk1;
  f->kernel_scores = owner->kernel_scores;  // read only
  // The tuples dropped here belong to the owner's pool: the scratch pool
  // lists them as they are released, and they go back with the results.
  TuplePool* scratch = f->tuple_pool;
  scratch->by_address = true;
  scratch->nready = 0;
  HeldOutput held;
  // The first tuples of the chains four further on are asked for, and the
  // letters of the chain two further on (its first tuple is here by then).
  constexpr size_t TUPLES_AHEAD = 4, LETTERS_AHEAD = 2;
  const size_t n = job->chains.size();
  for (size_t i = 0; i < n && i < TUPLES_AHEAD; i++) __builtin_prefetch(job->chains[i].tuples);
  for (size_t i = 0; i < n && i < LETTERS_AHEAD; i++)
    PrefetchChainLetters(job->chains[i].tuples, line->s1, job->chains[i].s2, f->diag_shift);
  for (size_t i = 0; i < n; i++) {
    Chain& c = job->chains[i];
    if (i + TUPLES_AHEAD < n) __builtin_prefetch(job->chains[i + TUPLES_AHEAD].tuples);
    if (i + LETTERS_AHEAD < n) {
      const Chain& next = job->chains[i + LETTERS_AHEAD];
      PrefetchChainLetters(next.tuples, line->s1, next.s2, f->diag_shift);
    }
    f->chunk2 = c.chunk2;
    f->min_score = c.threshold;
    f->ma_first = f->ma_last = nullptr;
    f->counters.nb_align_detected = 0;
    f->held = &held;
    TupleList cell{nullptr, c.tuples};
    AssembleTupleList(&cell, line->s1, line->L1, c.s2, c.L2, f);
    c.tuples = nullptr;
    c.ma_first = f->ma_first;
    c.ma_last = f->ma_last;
    c.detected = f->counters.nb_align_detected;
    for (int i = 0; i < SCORE_CLASSES; i++) {
      if (f->counters.MAcount[i] == 0) continue;
      job->classes.push_back({i, f->counters.MAcount[i]});
      f->counters.MAcount[i] = 0;
    }
    c.classes_end = static_cast<int>(job->classes.size());
    c.held_index = -1;
    if (!held.err.empty() || !held.out.empty()) {
      c.held_index = static_cast<int>(job->held.size());
      job->held.push_back(std::move(held));
      held = HeldOutput{};
    }
  }
  f->held = nullptr;
  // By address, so that the owner takes them without reading them.
  job->released.assign(scratch->ready, scratch->ready + scratch->nready);
  scratch->nready = 0;
}

void run_job(AssemblyLine* line, ChainJob* job) {
  Feature* f = take_scratch(line);
  const int64_t start = thread_cpu_us();
  assemble_ahead(line, job, f);
  job->cpu_us = thread_cpu_us() - start;
  std::lock_guard<std::mutex> hold(line->lock);
  line->idle_scratch.push_back(f);
  job->done.store(true, std::memory_order_release);
  line->tasks_running -= 1;
  // Under the lock: the line may be freed as soon as the lock is released.
  line->changed.notify_all();
}

// Runs queued work until `ready` holds.
template <typename Ready>
void wait_until(AssemblyLine* line, Ready ready) {
  while (!ready()) {
    if (RunQueuedTask(line->pool)) continue;
    std::unique_lock<std::mutex> hold(line->lock);
    line->changed.wait(hold, [&] { return ready(); });
  }
}

// The largest count of a class that can still raise the threshold: only a
// class whose top lies above the threshold raises it, and the threshold
// never falls, so the classes at or below it stay out for good.
int largest_class_count(const Feature* f) {
  int largest = 0;
  for (int i = 0; i < SCORE_CLASSES; i++)
    if ((int64_t{1} << i) - 1 > f->min_score) largest = std::max(largest, f->counters.MAcount[i]);
  return largest;
}

// Adds the chain's candidates to the owner's class counts when the assembly
// ahead is what the owner's own assembly at this turn gives: the same
// threshold, and no class count passing the limit while the threshold is
// below the class top. Otherwise changes nothing and returns false.
bool add_if_exact(const ClassCount* begin, const ClassCount* end, int threshold, Feature* owner) {
  if (owner->min_score != threshold) return false;
  for (const ClassCount* k = begin; k != end; k++) {
    const int64_t top = (int64_t{1} << k->score_class) - 1;
    if (int64_t{owner->counters.MAcount[k->score_class]} + k->count > Parameters.output_limit &&
        owner->min_score < top)
      return false;
  }
  for (const ClassCount* k = begin; k != end; k++) owner->counters.MAcount[k->score_class] += k->count;
  return true;
}

void commit(AssemblyLine* line, ChainJob* job) {
  Feature* f = line->owner;
  int classes_begin = 0;
  for (Chain& c : job->chains) {
    const ClassCount* first = job->classes.data() + classes_begin;
    const ClassCount* last = job->classes.data() + c.classes_end;
    classes_begin = c.classes_end;
    if (add_if_exact(first, last, c.threshold, f)) {
      if (c.ma_first) {
        if (f->ma_first)
          f->ma_last->next = c.ma_first;
        else
          f->ma_first = c.ma_first;
        f->ma_last = c.ma_last;
      }
      f->counters.nb_align_detected += c.detected;
      if (c.held_index >= 0) {
        HeldOutput& held = job->held[c.held_index];
        if (f->held)
          MoveHeldOutput(held, *f->held);
        else
          WriteHeldOutput(held, result_stream());
      }
      PoolReleaseTuples(f->tuple_pool, c.spare);
    } else {
      // A threshold raised since the hand-over, or raised by this chain: its
      // assembly at its turn, from the copy, under the owner's own state.
      free_alignments(c.ma_first, f->tuple_pool);
      if (!c.spare) std::abort();  // a copy is kept whenever a raise is possible
      TupleList cell{nullptr, c.spare};
      const int chunk2 = f->chunk2;
      f->chunk2 = c.chunk2;
      AssembleTupleList(&cell, line->s1, line->L1, c.s2, c.L2, f);
      f->chunk2 = chunk2;
    }
    line->uncommitted_tuples -= c.ntuples;
  }
  PoolReleaseArray(f->tuple_pool, job->released.data(), job->released.size());
  f->cpu.align += job->cpu_us;
  line->raising_count = largest_class_count(f);
  delete job;
}

// Gives the chains handed over since the last task to a new task.
void submit_open(AssemblyLine* line) {
  ChainJob* job = line->open;
  if (!job) return;
  line->open = nullptr;
  line->jobs.push_back(job);
  line->tasks_running += 1;
  SubmitTask(line->pool, [line, job] { run_job(line, job); });
}


}  // namespace

AssemblyLine* StartAssemblyLine(WorkPool* pool, Feature* owner, const unsigned char* s1, int L1) {
  AssemblyLine* line = new AssemblyLine;
  line->pool = pool;
  line->owner = owner;
  line->s1 = s1;
  line->L1 = L1;
  line->raising_count = largest_class_count(owner);
  return line;
}

void HandChainToLine(AssemblyLine* line, tuple* tuples, const unsigned char* s2, int L2) {
  if (!line->open) {
    if (line->jobs.size() >= MAX_TASKS_IN_FLIGHT) {
      ChainJob* oldest = line->jobs.front();
      wait_until(line, [oldest] { return oldest->done.load(std::memory_order_acquire); });
      CommitReadyChains(line);
    }
    line->open = new ChainJob;
    line->open->chains.reserve(CHAINS_PER_TASK);
  }
  const Feature* f = line->owner;
  ChainJob* job = line->open;
  Chain c{};
  c.tuples = tuples;
  c.ntuples = chain_length(tuples);
  c.s2 = s2;
  c.L2 = L2;
  c.chunk2 = f->chunk2;
  c.threshold = f->min_score;
  // A copy only when the candidates not yet committed, this chain's
  // included, could take a class count past the limit.
  if (line->raising_count + line->uncommitted_tuples + c.ntuples > Parameters.output_limit)
    c.spare = copy_chain(tuples, line->owner->tuple_pool);
  line->uncommitted_tuples += c.ntuples;
  job->ntuples += c.ntuples;
  job->chains.push_back(c);
  if (job->chains.size() >= CHAINS_PER_TASK || job->ntuples >= TUPLES_PER_TASK) submit_open(line);
}

void CommitReadyChains(AssemblyLine* line) {
  submit_open(line);
  while (!line->jobs.empty() && line->jobs.front()->done.load(std::memory_order_acquire)) {
    ChainJob* job = line->jobs.front();
    line->jobs.pop_front();
    commit(line, job);
  }
}

void CommitAllChains(AssemblyLine* line) {
  submit_open(line);
  while (!line->jobs.empty()) {
    ChainJob* oldest = line->jobs.front();
    wait_until(line, [oldest] { return oldest->done.load(std::memory_order_acquire); });
    CommitReadyChains(line);
  }
}

void LineSink::take(TupleList* cell, const unsigned char*, int, const unsigned char* s2, int L2) {
  HandChainToLine(line, cell->tuples, s2, L2);
  cell->tuples = nullptr;
}

void LineSink::handed_over() {
  CommitReadyChains(line);
  // Lone-hit extensions read the threshold, which must then be the one every
  // chain handed over so far leaves.
  if (scan_reads_threshold && ThresholdMayRise(line)) CommitAllChains(line);
}

bool ThresholdMayRise(const AssemblyLine* line) {
  return line->raising_count + line->uncommitted_tuples > Parameters.output_limit;
}

void EndAssemblyLine(AssemblyLine* line) {
  CommitAllChains(line);
  wait_until(line, [line] { return line->tasks_running == 0; });
  { std::lock_guard<std::mutex> hold(line->lock); }  // the last task has let go of it
  for (Feature* f : line->all_scratch) free_scratch(f);
  delete line;
}
