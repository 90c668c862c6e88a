/*
 * Derives the two phase durations from the time options, splitting a global limit by fixed shares
 * in the arithmetic the build asks for.
 */
#include "tivver/app/phase_times.hpp"

namespace tivver {
namespace {

Duration share_of(std::uint64_t seconds, float share, TimeArithmetic arithmetic) {
  if (arithmetic == TimeArithmetic::single_precision) {
    // The two arithmetics differ slightly: 0.8f is a little above 0.8, so 600 s gives exactly 480
    // once rounded to float, but about 480.000007 in double.
    const float product = static_cast<float>(seconds) * share;
    return duration_from_seconds(static_cast<double>(product));
  }
  return duration_from_seconds(static_cast<double>(seconds) * static_cast<double>(share));
}

PhaseTimes split(std::uint64_t seconds, TimeArithmetic arithmetic, bool given) {
  return PhaseTimes{share_of(seconds, kExplorationShare, arithmetic),
                    share_of(seconds, kCompressionShare, arithmetic), given};
}

}  // namespace

std::expected<PhaseTimes, Error> fix_phase_times(const MainCli& cli, TimeArithmetic arithmetic) {
  const bool t = cli.global_time.has_value();
  const bool e = cli.exploration.has_value();
  const bool c = cli.compression.has_value();
  if (t && !e && !c) return split(*cli.global_time, arithmetic, true);
  if (!t && e && c) return PhaseTimes{{*cli.exploration, 0}, {*cli.compression, 0}, true};
  if (!t && !e && !c) return split(kDefaultGlobalTimeSeconds, arithmetic, false);
  // The command-line parser already refuses these patterns; this covers a `MainCli` filled in some
  // other way.
  return std::unexpected(Error{"invalid command-line pattern of the time options", {}});
}

}  // namespace tivver
