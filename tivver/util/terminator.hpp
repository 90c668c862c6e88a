#pragma once

#include "tivver/util/duration.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace tivver {

// The stop state the optimiser's loops consult: the console-interrupt flag, the soft-stop
// flag of the standard-input control, and the deadline of the current phase. Each flag is
// shared with the one thread that raises it. Only the main thread touches the deadline.
struct Terminator {
  std::shared_ptr<std::atomic<bool>> interrupt_flag = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> soft_stop_flag = std::make_shared<std::atomic<bool>>(false);
  std::optional<std::chrono::steady_clock::time_point> deadline;

  // True when a soft stop was requested, the deadline has passed, or an interrupt arrived
  // since the deadline was armed (tested in that order).
  bool should_stop() const;

  // Starts a phase: forgets earlier interrupts and sets the deadline `limit` from now. A
  // limit too large for the clock leaves the phase without a deadline.
  void arm_deadline(Duration limit);
};

}  // namespace tivver
