// The worker pool runs every task once, in queue order when a caller helps,
// and a pool without workers runs nothing on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/held_output.h"
#include "core/work_pool.h"

namespace {

TEST(WorkPool, WithoutWorkersTasksRunOnlyWhenHelpedInQueueOrder) {
  WorkPool* pool = StartWorkPool(0);
  std::vector<int> order;
  // With no workers, submitting only queues the task, so order stays empty until this thread runs
  // the tasks itself.
  for (int i = 0; i < 3; i++) SubmitTask(pool, [&order, i] { order.push_back(i); });
  EXPECT_TRUE(order.empty());
  while (RunQueuedTask(pool)) {
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(RunQueuedTask(pool));
  StopWorkPool(pool);
}

TEST(WorkPool, StopRunsEveryQueuedTaskExactlyOnce) {
  WorkPool* pool = StartWorkPool(4);
  EXPECT_EQ(PoolWorkers(pool), 4);
  std::vector<std::atomic<int>> runs(2000);
  for (size_t i = 0; i < runs.size(); i++) SubmitTask(pool, [&runs, i] { runs[i] += 1; });
  // Stopping drains the queue before it returns, so the counters can be read afterwards and the
  // references captured by the tasks do not outlive runs.
  StopWorkPool(pool);
  for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1);
  EXPECT_EQ(PoolWorkers(nullptr), 0);
  EXPECT_GE(AvailableCores(), 1);
}

TEST(HeldOutput, KeepsLongMessagesWholeAndMovesInOrder) {
  HeldOutput chain, context;
  // A thousand letters show that formatting does not cut a message at a small fixed buffer.
  const std::string long_name(1000, 'x');
  HeldError(&chain, "%s|%d\n", long_name.c_str(), 7);
  HeldResult(&chain, stdout, "\t%9d\n", 42);
  EXPECT_EQ(chain.err, long_name + "|7\n");
  EXPECT_EQ(chain.out, "\t       42\n");
  HeldError(&context, "first\n");
  // The text of chain goes behind what context already holds, and chain is left empty, so nothing
  // can be printed twice.
  MoveHeldOutput(chain, context);
  EXPECT_EQ(context.err, "first\n" + long_name + "|7\n");
  EXPECT_EQ(context.out, "\t       42\n");
  EXPECT_TRUE(chain.err.empty());
  EXPECT_TRUE(chain.out.empty());
}

}  // namespace
