/*
 * Decides when work must end, from two shared flags and two optional instants, where an absent
 * instant never ends anything. start_run has to come before arm_deadline for the phase deadline to
 * be capped by the run's end.
 */
#include "tivver/util/terminator.hpp"

#include <algorithm>

namespace tivver {

namespace {

bool passed(const std::optional<std::chrono::steady_clock::time_point>& instant) {
  return instant && std::chrono::steady_clock::now() > *instant;
}

std::chrono::steady_clock::duration to_clock(Duration span) {
  using namespace std::chrono;
  const auto largest = duration_cast<seconds>(steady_clock::duration::max()).count();
  // The largest whole second is clamped too, because adding nanoseconds to it could pass the
  // clock's maximum.
  if (span.seconds >= static_cast<std::uint64_t>(largest)) return steady_clock::duration::max();
  return duration_cast<steady_clock::duration>(seconds(span.seconds) + nanoseconds(span.nanoseconds));
}

}  // namespace

bool Terminator::should_stop() const {
  if (soft_stop_flag->load()) return true;
  if (passed(deadline) || passed(run_deadline)) return true;
  return interrupt_flag->load();
}

void Terminator::start_run(Duration budget) {
  run_deadline = instant_after(std::chrono::steady_clock::now(), budget);
}

void Terminator::arm_deadline(Duration limit, Duration reserve) {
  // soft_stop_flag is not reset, so a soft stop stays in force for later phases.
  interrupt_flag->store(false);
  const auto now = std::chrono::steady_clock::now();
  deadline = instant_after(now, limit);
  if (!run_deadline) return;
  const auto reserved = to_clock(reserve);
  const auto latest = run_deadline->time_since_epoch() > reserved ? *run_deadline - reserved
                                                                   : std::chrono::steady_clock::time_point{};
  // With 100 s of the run left, a reserve of 20 s and a limit of 90 s, the phase gets 80 s. When
  // the reserve exceeds what is left, the deadline becomes now.
  deadline = std::max(now, deadline ? std::min(*deadline, latest) : latest);
}

bool Terminator::run_time_spent() const {
  return passed(run_deadline);
}

bool Terminator::ends_within(std::chrono::steady_clock::duration span) const {
  const auto now = std::chrono::steady_clock::now();
  const auto within = [&](const std::optional<std::chrono::steady_clock::time_point>& instant) {
    // An instant already passed gives a negative difference and counts as within.
    return instant && *instant - now <= span;
  };
  return within(deadline) || within(run_deadline);
}

}  // namespace tivver
