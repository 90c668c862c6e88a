/*
 * Hands queued tasks to threads that loop in `work`, with the queue, idle count and stop flag all
 * guarded by one lock.
 */
#include "platform/task_pool.hpp"

namespace brennholt::platform {

TaskPool::~TaskPool() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void TaskPool::spawn(std::function<void()> task) {
  std::lock_guard guard(lock_);
  queue_.push_back(std::move(task));
  // A woken thread counts as idle until it retakes the lock, so the queue length matters: one idle
  // thread and two queued tasks start another thread.
  if (idle_ >= queue_.size()) {
    wake_.notify_one();
  } else {
    threads_.emplace_back([this] { work(); });
  }
}

std::size_t TaskPool::thread_count() const {
  std::lock_guard guard(lock_);
  return threads_.size();
}

void TaskPool::work() {
  if (on_thread_start_) on_thread_start_();
  std::unique_lock guard(lock_);
  for (;;) {
    ++idle_;
    wake_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping with nothing left to do
    auto task = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    // Runs unlocked, so a task may itself call `spawn`.
    task();
    guard.lock();
  }
}

}  // namespace brennholt::platform
