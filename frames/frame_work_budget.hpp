#pragma once
// The work budget of one frame command call: a step counter over the whole request and the
// job's cancel flag. Every loop whose length depends on the input takes a step per unit of
// work, so a request ends within its budget and a stop is noticed at the next step. Most
// commands count against one shared limit; a few keep a counter with a limit and text of
// their own, and the traces command steps one counter under two limits.

#include <atomic>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace brennholt::frames {

inline constexpr std::uint64_t kFrameWorkLimit = 100'000'000;
inline constexpr std::string_view kFrameWorkLimitText = "Frame drilling work limit";
inline constexpr std::string_view kStoppedText = "stopped";

// Success, or the error text a command answers unchanged.
using FrameStatus = std::expected<void, std::string>;
template <class T>
using FrameResult = std::expected<T, std::string>;

// A limit of steps and the text answered past it.
struct WorkLimit {
  std::uint64_t steps = kFrameWorkLimit;
  std::string_view text = kFrameWorkLimitText;
};

class FrameWorkBudget {
 public:
  explicit FrameWorkBudget(const std::atomic<bool>& stop, std::uint64_t counter = 0, WorkLimit limit = {})
      : stop_(&stop), counter_(counter), limit_(limit) {}

  // One step: the limit is tested before the stop flag, so an exhausted budget answers its
  // limit even when the job was also stopped.
  FrameStatus tick() { return tick(1); }

  // `steps` like steps at once (a run of like units of work folded into one test). The
  // outcome is the same as taking them one by one: they all succeed or the request fails.
  FrameStatus tick(std::uint64_t steps) { return tick_within(limit_, steps); }

  // Steps on the same counter under another limit.
  FrameStatus tick_within(const WorkLimit& limit, std::uint64_t steps = 1) {
    counter_ += steps;
    if (counter_ > limit.steps || stop_->load(std::memory_order_relaxed)) [[unlikely]]
      return std::unexpected(std::string(counter_ > limit.steps ? limit.text : kStoppedText));
    return {};
  }

  std::uint64_t counter() const { return counter_; }
  bool stop_requested() const { return stop_->load(std::memory_order_relaxed); }
  const std::atomic<bool>& stop_flag() const { return *stop_; }
  // The counter of a request that continues elsewhere (and for tests).
  void set_counter(std::uint64_t counter) { counter_ = counter; }

 private:
  const std::atomic<bool>* stop_;
  std::uint64_t counter_;
  WorkLimit limit_;
};

// The one step of the frame routines, by the name the callers know it.
inline FrameStatus frame_work_tick(FrameWorkBudget& budget) { return budget.tick(); }

}  // namespace brennholt::frames
