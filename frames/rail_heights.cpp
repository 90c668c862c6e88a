/*
 * Builds the rail heights in stages: an even grid across the bounds, the mean heights of level
 * stretches in the request's lines, then one sorted list that is thinned and sampled. The request
 * and its points are checked before any geometry is read. The caller's `rail_points` count runs on
 * through the lines, and a failed check or budget tick ends the run with an error instead of a
 * partial list.
 */
#include "frames/rail_heights.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "frames/frame_shapes.hpp"
#include "frames/rail_points.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kGridIntervals = 40;
constexpr std::size_t kMaxLines = 10'000;
constexpr double kLevelTolerance = 0.02;  // |Δy| below this makes a stretch horizontal
constexpr double kLevelSpacing = 0.05;

// The height bound keeps the usable band open: hi − lo equals bounds_height − profile, so at least
// profile + 0.1.
bool valid_request(const models::frame_rails::Heights& r) {
  return std::isfinite(r.profile) && r.profile >= 1 && r.profile <= 200 && valid_frame_coordinate(r.bounds_y) &&
         std::isfinite(r.bounds_height) && r.bounds_height >= 2 * r.profile + 0.1 &&
         r.bounds_height <= kMaxFrameCoordinate && r.lines.size() <= kMaxLines;
}

// Keeps a level when it lies more than 0.05 above its sorted neighbour, kept or not.
std::vector<double> thin_levels(const std::vector<double>& sorted) {
  std::vector<double> kept;
  // 1.00, 1.04 and 1.08 keep just 1.00, because 1.08 is measured from 1.04.
  for (std::size_t i = 0; i < sorted.size(); ++i)
    if (i == 0 || sorted[i] - sorted[i - 1] > kLevelSpacing) kept.push_back(sorted[i]);
  return kept;
}

// Exactly 100 levels, the first and the last among them.
std::vector<double> sample_levels(const std::vector<double>& levels) {
  if (levels.size() <= kMaxRailHeights) return levels;
  const double last = static_cast<double>(levels.size() - 1);
  std::vector<double> sampled;
  for (std::size_t i = 0; i < kMaxRailHeights; ++i) {
    // Above 100 levels the step exceeds one index, so rounding picks no level twice: 199 levels
    // give the indices 0, 2, 4 up to 198.
    const auto index = static_cast<std::size_t>(std::round(last * static_cast<double>(i) / 99.0));
    sampled.push_back(levels[index]);
  }
  return sampled;
}

}  // namespace

FrameResult<std::vector<double>> run_rail_heights(const models::frame_rails::Heights& request,
                                                  FrameWorkBudget& budget, std::uint64_t& rail_points) {
  if (!valid_request(request)) return std::unexpected(std::string("Invalid rail height input"));
  for (const FlaggedPoints& line : request.lines)
    if (auto checked = check_rail_points(line, rail_points); !checked) return std::unexpected(checked.error());

  const double half = request.profile * 0.5;
  // A rail's centre stays half a profile inside each edge: profile 20 on bounds 0 to 100 gives 10
  // to 90, with a grid step of 2.
  const double lo = request.bounds_y + half;
  const double hi = (request.bounds_height + request.bounds_y) - half;
  std::vector<double> levels;
  for (std::size_t i = 0; i <= kGridIntervals; ++i)
    levels.push_back(static_cast<double>(i) * (hi - lo) / static_cast<double>(kGridIntervals) + lo);
  for (const FlaggedPoints& line : request.lines) {
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
      if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
      const FlaggedPoint& a = line[k];
      const FlaggedPoint& b = line[k + 1];
      if (std::fabs(a.y - b.y) < kLevelTolerance && frame_length(b.x - a.x, b.y - a.y) > half && lo <= a.y &&
          a.y <= hi)
        levels.push_back((a.y + b.y) * 0.5);
    }
  }
  // Thinning compares neighbours, so grid and stretch heights must be sorted together first.
  std::ranges::sort(levels);
  std::vector<double> heights = sample_levels(thin_levels(levels));
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  return heights;
}

}  // namespace brennholt::frames
