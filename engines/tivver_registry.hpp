#pragma once
// The shared state of the irregular-nesting runs: the engine processes that are running, the
// live-drawing watchers, the batches the page groups runs into, and the run counter. Each
// table has its own lock; only ending a batch takes two, the processes before the batches.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/child_process.hpp"
#include "platform/poisonable_guarded.hpp"

namespace brennholt::engines {

// The stop state of a batch of runs. It only rises.
enum class TivverStop : std::uint8_t { running = 0, graceful = 1, hard = 2 };

struct TivverBatchState {
  std::atomic<std::uint8_t> value{0};

  TivverStop load() const { return static_cast<TivverStop>(value.load()); }
  // Stores the larger of the current state and `to`.
  void raise(TivverStop to) {
    const auto wanted = static_cast<std::uint8_t>(to);
    std::uint8_t seen = value.load();
    while (seen < wanted && !value.compare_exchange_weak(seen, wanted)) {
    }
  }
};

// One engine process that has been started and not yet reaped by its run.
struct TivverRunEntry {
  std::optional<std::string> batch_id;
  std::shared_ptr<platform::ChildProcess> child;  // releasing it does not stop the process
  std::shared_ptr<TivverBatchState> state;
};

struct TivverBatchControl {
  std::deque<std::string> ended_ids;  // oldest first
  std::map<std::string, std::shared_ptr<TivverBatchState>> live_batches;
};

using LiveWatcherStop = std::shared_ptr<std::atomic<bool>>;

struct TivverRegistry {
  platform::PoisonableGuarded<std::map<std::string, TivverRunEntry>> processes;  // by run id
  platform::PoisonableGuarded<std::map<std::string, LiveWatcherStop>> watchers;  // by run id
  platform::PoisonableGuarded<TivverBatchControl> batches;
  std::atomic<std::uint64_t> run_seq{0};
};

}  // namespace brennholt::engines
