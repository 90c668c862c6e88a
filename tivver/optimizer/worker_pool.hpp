#pragma once
// The separator's thread pool: one thread per separation worker. A pass hands task(i) to
// thread i for every i and returns when all have finished, so worker i always runs on the
// same thread and the result of a pass never depends on scheduling.
//
// Passes are short (often well below a millisecond) and follow each other closely, so waking
// sleeping threads costs a good share of the work. The pool's threads therefore spin on the
// pass counter for a few milliseconds before they block; the caller, which has nothing to do
// during a pass, blocks on completion at once and leaves the cores to the workers.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tivver::optimizer {

class WorkerPool {
 public:
  // Fatal when a thread cannot be started.
  explicit WorkerPool(std::size_t thread_count);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs task(0) ... task(n - 1), one on each thread, and waits for all of them. An exception
  // escaping a task is a broken invariant (fatal).
  void run_pass(const std::function<void(std::size_t)>& task);

  std::size_t thread_count() const { return threads_.size(); }

 private:
  void thread_main(std::size_t index);
  // Waits until the pass counter differs from `seen` or the pool stops; false when stopping.
  bool wait_for_pass(std::uint64_t seen);

  std::mutex mutex_;  // guards the sleeping side of both hand-overs
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::atomic<std::uint64_t> pass_{0};       // a thread runs once per new value
  std::atomic<std::size_t> unfinished_{0};   // threads still busy in the current pass
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

}  // namespace tivver::optimizer
