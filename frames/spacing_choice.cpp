/*
 * Answers a choose request with one list of support points per item, in item order. The numeric
 * bounds are checked first, then the rail points of all items, and only then is anything chosen,
 * so bad input in the last item fails the request before work is spent on the first. Each item
 * goes through `build_frame_rails` and, when it carries a distribution, on through
 * `compute_frame_spacing`. The first error ends the run without a partial answer.
 */
#include "frames/spacing_choice.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "frames/frame_spacing.hpp"
#include "frames/rail_supports.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxItems = 10'000;
constexpr std::size_t kMaxRequired = 10'000;
constexpr std::size_t kMaxRows = 10'000;
constexpr double kMaxSpacing = 100'000;

// `recommended` may equal `minimum` but not fall below it. A `required` of 0 passes: it rules out
// the top-up, while the passes by kind still choose points.
bool valid_request(const models::frame_rails::Choose& r) {
  const double minimum = r.spacing.minimum;
  const double recommended = r.spacing.recommended;
  return std::isfinite(minimum) && minimum >= 0.2 && minimum <= kMaxSpacing && std::isfinite(recommended) &&
         recommended >= minimum && recommended <= kMaxSpacing && r.items.size() <= kMaxItems &&
         std::ranges::all_of(r.items, [](const auto& item) {
           return item.required <= kMaxRequired && item.rows.size() <= kMaxRows;
         });
}

}  // namespace

FrameResult<std::vector<FlaggedPoints>> run_spacing_choice(const models::frame_rails::Choose& request,
                                                           FrameWorkBudget& budget, std::uint64_t& rail_points) {
  if (!valid_request(request)) return std::unexpected(std::string("Invalid frame choices"));
  for (const auto& item : request.items) {
    for (const Row& row : item.rows) {
      if (auto checked = check_rail_points(row.points, rail_points); !checked) return std::unexpected(checked.error());
      if (auto checked = check_rail_points(row.extra, rail_points); !checked) return std::unexpected(checked.error());
    }
    if (auto checked = check_rail_points(item.seed, rail_points); !checked) return std::unexpected(checked.error());
  }
  // A separate loop, so a bad row or seed in any item is answered before a bad distribution;
  // `rail_points` carries over the count reached above.
  for (const auto& item : request.items)
    if (item.distribution)
      if (auto checked = check_frame_spacing_input(*item.distribution, rail_points); !checked)
        return std::unexpected(checked.error());

  std::vector<FlaggedPoints> answer;
  for (const auto& item : request.items) {
    // Borrowed from the request, which outlives the choice; the chosen points come back as copies.
    std::vector<const Row*> rows;
    for (const Row& row : item.rows) rows.push_back(&row);
    auto chosen = build_frame_rails(rows, item.required, item.seed, request.spacing.minimum,
                                    request.spacing.recommended, budget);
    if (!chosen) return std::unexpected(chosen.error());
    if (item.distribution) {
      chosen = compute_frame_spacing(std::move(*chosen), *item.distribution, item.required, budget);
      if (!chosen) return std::unexpected(chosen.error());
    }
    answer.push_back(std::move(*chosen));
  }
  // Taken for a request without items too; a failure here drops the finished lists.
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  return answer;
}

}  // namespace brennholt::frames
