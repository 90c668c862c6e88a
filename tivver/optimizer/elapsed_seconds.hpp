#pragma once
// Elapsed time as the optimiser's rates and ratios use it: whole seconds plus nanoseconds
// divided by 10^9, in single precision.

#include <chrono>

namespace tivver::optimizer {

// 0 when the clock reads earlier than `start`.
inline float seconds_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() < 0) return 0.0f;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
  return static_cast<float>(whole.count()) + static_cast<float>(nanoseconds.count()) / 1e9f;
}

}  // namespace tivver::optimizer
