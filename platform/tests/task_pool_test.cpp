#include "platform/task_pool.hpp"

#include <atomic>
#include <latch>

#include <gtest/gtest.h>

namespace brennholt::platform {
namespace {

TEST(TaskPool, BlockedTasksNeverHoldBackNewOnes) {
  constexpr int kTasks = 24;
  std::latch all_started(kTasks);
  std::atomic<int> finished{0};
  {
    TaskPool pool;
    // Every task waits until all have started: this only ends if each got its own thread.
    for (int i = 0; i < kTasks; ++i)
      pool.spawn([&] {
        all_started.arrive_and_wait();
        ++finished;
      });
  }
  EXPECT_EQ(finished, kTasks);
}

TEST(TaskPool, ReusesIdleThreads) {
  TaskPool pool;
  for (int round = 0; round < 20; ++round) {
    std::latch done(1);
    pool.spawn([&] { done.count_down(); });
    done.wait();
  }
  EXPECT_LE(pool.thread_count(), 2u);
}

}  // namespace
}  // namespace brennholt::platform
