#pragma once

namespace tivver {

// How the phase times are split from a global time limit: the current-processor builds
// compute in double precision, the baseline builds in single precision.
enum class TimeArithmetic { double_precision, single_precision };

// What tells the four engine programs apart; each program's entry fixes one.
struct BuildProfile {
  bool live_drawings = false;  // intermediate and live drawings besides the final one
  TimeArithmetic time_arithmetic = TimeArithmetic::double_precision;
};

}  // namespace tivver
