#pragma once
// The application's one shared native state: what the engine control keeps between commands.
// Created empty at start-up; each member sits behind its own lock.

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/guarded.hpp"

namespace brennholt::engines {
struct TivverProcess;     // one running irregular-nesting engine process
struct LiveWatcher;       // the live-drawing watcher of one run, with its stop flag
struct TivverBatchState;  // the stop state of one batch of runs
}  // namespace brennholt::engines

namespace brennholt::app {

struct TivverBatchControl {
  std::deque<std::string> ended;  // ids of ended batches, oldest first
  std::unordered_map<std::string, std::shared_ptr<engines::TivverBatchState>> live;
};

struct NativeState {
  platform::Guarded<std::unordered_map<std::string, std::shared_ptr<engines::TivverProcess>>> processes;
  platform::Guarded<std::unordered_map<std::string, std::shared_ptr<engines::LiveWatcher>>> watchers;
  platform::Guarded<TivverBatchControl> batches;
};

}  // namespace brennholt::app
