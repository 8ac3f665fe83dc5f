/*
 * Runs queued closures on a fixed set of threads that share one deque under one mutex. SubmitTask
 * appends and wakes one worker; workers and callers of RunQueuedTask take from the front and run
 * the task after releasing the lock, so a task may itself submit more. StopWorkPool raises a flag,
 * wakes and joins the workers, then deletes the pool, which no other thread may use by then.
 */
#include "core/work_pool.h"

#include <sched.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct WorkPool {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  bool stopping = false;
  std::vector<std::thread> threads;
};

namespace {

void work(WorkPool* pool) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> hold(pool->lock);
      pool->wake.wait(hold, [pool] { return pool->stopping || !pool->queue.empty(); });
      // The stop flag alone does not end a worker: it keeps taking tasks until the queue is empty.
      if (pool->queue.empty()) return;  // stopping, nothing left
      task = std::move(pool->queue.front());
      pool->queue.pop_front();
    }
    task();
  }
}

}  // namespace

WorkPool* StartWorkPool(int workers) {
  WorkPool* pool = new WorkPool;
  for (int i = 0; i < workers; i++) pool->threads.emplace_back(work, pool);
  return pool;
}

void SubmitTask(WorkPool* pool, std::function<void()> task) {
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->queue.push_back(std::move(task));
  }
  pool->wake.notify_one();
}

bool RunQueuedTask(WorkPool* pool) {
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    if (pool->queue.empty()) return false;
    task = std::move(pool->queue.front());
    pool->queue.pop_front();
  }
  task();
  return true;
}

int PoolWorkers(const WorkPool* pool) {
  return pool ? static_cast<int>(pool->threads.size()) : 0;
}

// With 0 workers nobody drains the queue here and tasks still in it are destroyed unrun, so run
// them with RunQueuedTask first.
void StopWorkPool(WorkPool* pool) {
  if (!pool) return;
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->stopping = true;
  }
  pool->wake.notify_all();
  for (std::thread& t : pool->threads) t.join();
  delete pool;
}

int AvailableCores() {
  // The affinity mask can allow fewer cores than the machine has, so it is asked first;
  // hardware_concurrency may return 0 when unknown.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}
