#pragma once
// The stop flag every pattern engine reads, the text it answers when the flag is up, and
// the status of a step that can end a search. The flag is raised by the pattern stop
// command on another thread; the engines only read it, and a relaxed load is enough, since
// a late read only delays the stop.

#include <atomic>
#include <expected>
#include <string>
#include <string_view>

namespace brennholt::pattern {

using StopFlag = std::atomic<bool>;

inline constexpr std::string_view kPatternStopped = "Pattern stopped";

inline bool stop_requested(const StopFlag& stop) { return stop.load(std::memory_order_relaxed); }

// Nothing, or the text that ends the search.
using StepStatus = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

}  // namespace brennholt::pattern
