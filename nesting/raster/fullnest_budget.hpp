#pragma once
// The work budget of a RARO DODI placement: every unit of scan work is counted against a
// limit and polls the job's cancel flag, so a scan of any size stops promptly on a cancel
// and never runs past its budget.

#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>

#include "records/fresh_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::string_view kFullnestWorkLimit = "RARO DODI work limit exceeded";

struct FullNestBudget {
  const models::fullnest_fresh::Request* request = nullptr;
  const CancelFlag* stop = nullptr;
  std::uint64_t work = 0;  // saturating
  std::uint64_t limit = 0;
  std::uint64_t tests = 0;  // row scans
};

inline FullNestBudget make_budget(const models::fullnest_fresh::Request& request, const CancelFlag& stop,
                                  std::uint64_t limit) {
  return FullNestBudget{&request, &stop, 0, limit, 0};
}

// Adds `units` (saturating); answers "RARO DODI stopped" when the flag is raised, else the
// work limit text when the counter is above the limit.
inline std::expected<void, std::string> check_fullnest_budget(FullNestBudget& budget, std::uint64_t units) {
  budget.work = units > std::numeric_limits<std::uint64_t>::max() - budget.work
                    ? std::numeric_limits<std::uint64_t>::max()
                    : budget.work + units;
  if (stop_requested(*budget.stop)) return std::unexpected(stopped_text());
  if (budget.work > budget.limit) return std::unexpected(std::string(kFullnestWorkLimit));
  return {};
}

}  // namespace brennholt::raster
