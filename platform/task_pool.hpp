#pragma once
// Threads for work that must not hold up the command loop. A spawned task starts at once:
// the pool adds a thread whenever none is idle, so long blocking work never starves
// a short task queued behind it. Threads stay for reuse.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brennholt::platform {

class TaskPool {
 public:
  TaskPool() = default;
  // `on_thread_start` runs first on every thread the pool starts.
  explicit TaskPool(std::function<void()> on_thread_start) : on_thread_start_(std::move(on_thread_start)) {}
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // Runs the queued tasks to their end, then joins every thread.
  ~TaskPool();

  void spawn(std::function<void()> task);
  std::size_t thread_count() const;

 private:
  void work();

  std::function<void()> on_thread_start_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace brennholt::platform
