#pragma once

#include "tivver/util/duration.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace tivver {

// The stop state every long step consults: the console-interrupt flag, the soft-stop flag of
// the standard-input control, the deadline of the current phase and the end of the whole
// run's time budget. Each flag is shared with the one thread that raises it. Only the main
// thread changes the deadlines; other threads only read them while the main thread waits.
struct Terminator {
  std::shared_ptr<std::atomic<bool>> interrupt_flag = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> soft_stop_flag = std::make_shared<std::atomic<bool>>(false);
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // The user's time limit counts from the run's first instruction: import, simplification,
  // surrogates and the first construction spend it too.
  std::optional<std::chrono::steady_clock::time_point> run_deadline;

  // True when a soft stop was requested, a deadline has passed, or an interrupt arrived
  // since the deadline was armed (tested in that order).
  bool should_stop() const;

  // Fixes the end of the run `budget` from now. A budget too large for the clock leaves the
  // run without an end.
  void start_run(Duration budget);

  // Starts a phase: forgets earlier interrupts and sets the deadline `limit` from now, but no
  // later than `reserve` before the end of the run, so the phases after it keep their share
  // when the steps before it took longer. A limit too large for the clock leaves the phase
  // without a deadline of its own.
  void arm_deadline(Duration limit, Duration reserve = {});

  // Whether the run's time budget is spent (the other stop reasons are requests).
  bool run_time_spent() const;

  // Whether the phase's deadline or the run's end comes within `span` from now: a step that
  // takes that long and cannot be cut short would end past it.
  bool ends_within(std::chrono::steady_clock::duration span) const;
};

}  // namespace tivver
