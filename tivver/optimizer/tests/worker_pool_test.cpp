#include "tivver/optimizer/worker_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace tivver::optimizer {
namespace {

// Every pass runs each task once, task i always on the same thread, and returns only when
// all have finished: back to back (threads still spinning) and after a pause long enough
// for the threads to have gone to sleep.
TEST(WorkerPool, EachPassRunsEveryTaskOnceOnItsOwnThread) {
  constexpr std::size_t kThreads = 4;
  WorkerPool pool(kThreads);
  std::vector<std::thread::id> first_threads(kThreads);
  std::vector<int> runs(kThreads, 0);

  for (int pass = 0; pass < 200; ++pass) {
    if (pass == 100) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::thread::id> threads(kThreads);
    pool.run_pass([&](std::size_t i) {
      threads[i] = std::this_thread::get_id();
      ++runs[i];
    });
    for (std::size_t i = 0; i < kThreads; ++i) {
      ASSERT_EQ(runs[i], pass + 1) << "task " << i << " in pass " << pass;
    }
    if (pass == 0) first_threads = threads;
    EXPECT_EQ(threads, first_threads) << "pass " << pass;
  }
  const std::set<std::thread::id> distinct(first_threads.begin(), first_threads.end());
  EXPECT_EQ(distinct.size(), kThreads);
  EXPECT_EQ(distinct.count(std::this_thread::get_id()), 0u);
}

// A task that takes far longer than the spin time: the caller must still wait for it.
TEST(WorkerPool, WaitsForTheSlowestTask) {
  WorkerPool pool(3);
  std::vector<int> done(3, 0);
  pool.run_pass([&](std::size_t i) {
    if (i == 2) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    done[i] = 1;
  });
  EXPECT_EQ(done, (std::vector<int>{1, 1, 1}));
}

}  // namespace
}  // namespace tivver::optimizer
