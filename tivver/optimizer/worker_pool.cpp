#include "tivver/optimizer/worker_pool.hpp"

#include <chrono>
#include <exception>
#include <string>
#include <system_error>

#include "tivver/util/fatal_error.hpp"
#include "tivver/util/thread_name.hpp"

namespace tivver::optimizer {

namespace {

// Covers the wait of a worker that finished early for the slowest worker of its pass plus the
// caller's work between two passes; a worker that waits longer goes to sleep.
constexpr auto kSpinTime = std::chrono::microseconds(3000);

// Spins until done() or the spin time is up; true when done. Each round yields, so that a
// spinning thread gives way to a busy worker where the cores are oversubscribed.
template <class Done>
bool spin_until(Done done) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (std::uint32_t round = 1;; ++round) {
    if (done()) return true;
    std::this_thread::yield();
    if (round % 8 == 0 && std::chrono::steady_clock::now() > until) return done();
  }
}

}  // namespace

WorkerPool::WorkerPool(std::size_t thread_count) {
  threads_.reserve(thread_count);
  for (std::size_t i = 0; i < thread_count; ++i) {
    try {
      threads_.emplace_back([this, i] { thread_main(i); });
    } catch (const std::system_error& error) {
      fatal_error(std::string("failed to build the separator's thread pool: ") + error.what());
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::run_pass(const std::function<void(std::size_t)>& task) {
  if (threads_.empty()) return;
  {
    // Published under the lock, so that a thread about to sleep cannot miss the pass.
    std::lock_guard lock(mutex_);
    task_ = &task;
    unfinished_.store(threads_.size());
    pass_.fetch_add(1);
  }
  start_.notify_all();
  // The caller sleeps through the pass: while the workers busy every core, a spinning caller
  // would take turns with one of them and slow the whole pass down.
  const auto finished = [this] { return unfinished_.load() == 0; };
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, finished);
  }
  task_ = nullptr;
}

bool WorkerPool::wait_for_pass(std::uint64_t seen) {
  const auto ready = [&] { return stopping_.load() || pass_.load() != seen; };
  if (!spin_until(ready)) {
    std::unique_lock lock(mutex_);
    start_.wait(lock, ready);
  }
  return !stopping_.load();
}

void WorkerPool::thread_main(std::size_t index) {
  set_current_thread_name("sep-" + std::to_string(index));
  std::uint64_t seen = 0;
  while (wait_for_pass(seen)) {
    seen = pass_.load();
    try {
      (*task_)(index);
    } catch (const std::exception& error) {
      fatal_error(error.what());
    }
    if (unfinished_.fetch_sub(1) == 1) {
      // The last one wakes the caller; under the lock, so that a caller about to sleep
      // cannot miss it.
      std::lock_guard lock(mutex_);
      done_.notify_one();
    }
  }
}

}  // namespace tivver::optimizer
