// Entry of the four engine programs. Each program compiles this file with its own two
// switches: TIVVER_LIVE_DRAWINGS (intermediate and live drawings) and TIVVER_LEGACY_LEVEL
// (baseline x86-64 build, which also splits the time budget in single precision).
#include "tivver/app/start_up.hpp"

#if !defined(TIVVER_LIVE_DRAWINGS) || !defined(TIVVER_LEGACY_LEVEL)
#error "each engine program defines TIVVER_LIVE_DRAWINGS and TIVVER_LEGACY_LEVEL"
#endif

namespace {

constexpr tivver::BuildProfile kBuild{
    .live_drawings = TIVVER_LIVE_DRAWINGS != 0,
    .time_arithmetic = TIVVER_LEGACY_LEVEL != 0 ? tivver::TimeArithmetic::single_precision
                                                : tivver::TimeArithmetic::double_precision,
};

}  // namespace

int main(int argc, char** argv) { return tivver::engine_main(argc, argv, kBuild); }
