#include "platform/task_pool.hpp"

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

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
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    std::latch done(1);
    pool.spawn([&] { done.count_down(); });
    done.wait();
    // A finished task's thread turns idle just after it counts down; on a busy machine the
    // next spawn can still come first and add a thread, but never once per round.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_LT(pool.thread_count(), static_cast<std::size_t>(kRounds / 2));
}

}  // namespace
}  // namespace brennholt::platform
