// A fixed set of worker threads running queued tasks in submission order.
// Tasks are leaves: a task never waits for another task. A thread that must
// wait for work it queued can run queued tasks itself meanwhile.
#pragma once

#include <functional>

struct WorkPool;

// Starts `workers` threads (0 is allowed: tasks then run only when a caller
// helps with RunQueuedTask).
WorkPool* StartWorkPool(int workers);

// Queues a task.
void SubmitTask(WorkPool* pool, std::function<void()> task);

// Runs the oldest queued task in the calling thread; false when none is queued.
bool RunQueuedTask(WorkPool* pool);

// Number of worker threads of the pool (0 for a null pool).
int PoolWorkers(const WorkPool* pool);

// Lets the workers finish the queued tasks, joins them and frees the pool.
void StopWorkPool(WorkPool* pool);

// The cores this process may run on (at least 1).
int AvailableCores();
