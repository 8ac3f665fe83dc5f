/*
 * Builds the indexes of all seeds, in the calling thread and on the pool, and returns only when
 * all are done. Tasks add their counts to shared totals under a lock, and the caller moves these
 * into the feature after the last one.
 */
#include "seed/key_lists.h"

#include <time.h>

#include <condition_variable>
#include <mutex>

#include "core/feature.h"
#include "core/work_pool.h"

namespace {

int64_t thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct Builds {
  std::mutex lock;
  std::condition_variable changed;
  int finished = 0;
  int64_t cpu_us = 0;
  int64_t removed = 0;
};

}  // namespace

void CreateKeyLists(int nbseeds, KeyList* index, WorkPool* pool, Feature* feature,
                    const std::function<KeyList(int seed, int64_t* keys_removed)>& build) {
  if (!pool || nbseeds == 1) {
    for (int s = 0; s < nbseeds; s++) index[s] = build(s, &feature->counters.nb_keys_removed);
    return;
  }
  Builds builds;
  for (int s = 1; s < nbseeds; s++) {
    // `builds` and `build` are captured by reference, valid because this function waits for every
    // task; s changes, so it is copied.
    SubmitTask(pool, [&builds, &build, index, s] {
      const int64_t start = thread_cpu_us();
      int64_t removed = 0;
      index[s] = build(s, &removed);
      const int64_t spent = thread_cpu_us() - start;
      std::lock_guard<std::mutex> hold(builds.lock);
      builds.removed += removed;
      builds.cpu_us += spent;
      builds.finished += 1;
      builds.changed.notify_all();  // under the lock: `builds` lives until the last one
    });
  }
  index[0] = build(0, &feature->counters.nb_keys_removed);
  std::unique_lock<std::mutex> hold(builds.lock);
  while (builds.finished < nbseeds - 1) {
    // Released because a task run here takes the same lock.
    hold.unlock();
    const bool ran = RunQueuedTask(pool);
    hold.lock();
    // Checked again under the lock: the last task may have finished, and notified, while it was
    // released.
    if (!ran && builds.finished < nbseeds - 1) builds.changed.wait(hold);
  }
  feature->counters.nb_keys_removed += builds.removed;
  feature->cpu.preproc += builds.cpu_us;
}
