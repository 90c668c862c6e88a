/*
 * Runs a batch of rail queries against a batch of letter groups and gathers the generated
 * candidates in a table, one row list per query and one row per group. The whole request is
 * checked first, with a single point count running through all groups. Each group's parts are then
 * indexed once, and the index is reused for every query. A second count limits the points
 * produced, and any error on the way drops the whole answer rather than returning part of it.
 */
#include "frames/frame_candidates.hpp"

#include <algorithm>
#include <cmath>

#include "frames/frame_shapes.hpp"
#include "frames/rail_candidates.hpp"

namespace brennholt::frames {
namespace {

namespace rails = models::frame_rails;

constexpr std::size_t kMaxGroups = 10'000;
constexpr std::size_t kMaxQueries = 200;
constexpr std::size_t kMaxParts = 10'000;
constexpr std::size_t kMaxLines = 10'000;
constexpr std::size_t kMaxPolygons = 10'000;
constexpr std::uint64_t kMaxInputPoints = 500'000;
constexpr std::uint64_t kMaxOutputPoints = 200'000;

std::string text(std::string_view s) { return std::string(s); }

bool in_range(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

bool valid_request(const rails::CandidateRequest& r) {
  return !r.groups.empty() && r.groups.size() <= kMaxGroups && !r.queries.empty() && r.queries.size() <= kMaxQueries &&
         in_range(r.diameter, 0.5, 100) && in_range(r.edge, 0, 1000) && in_range(r.step, 5, 3000) &&
         in_range(r.profile, 1, 200) && in_range(r.frame_edge, 0, 1000) && in_range(r.minimum, 0, 1000) &&
         std::ranges::all_of(r.queries, [](const rails::Query& q) {
           return valid_frame_coordinate(q.y) && valid_frame_coordinate(q.lo) && valid_frame_coordinate(q.hi);
         });
}

// The count belongs to the whole request, so the limit of 500,000 covers all groups together, not
// each polygon or line.
bool count_points(const models::Polyline& points, std::uint64_t& count) {
  return count_valid_points(points, count, kMaxInputPoints);
}

FrameStatus check_part(const rails::CandidatePart& part, std::uint64_t& count) {
  const auto& box = part.bounds;
  // The lower bound keeps widths and heights above zero, so a flat box is refused.
  auto size_ok = [](double v) { return in_range(v, 1e-9, kMaxFrameCoordinate); };
  if (!valid_frame_point(box.x, box.y) || !size_ok(box.width) || !size_ok(box.height) || part.polys.empty() ||
      part.polys.size() > kMaxPolygons)
    return std::unexpected(text("Invalid candidate material"));
  for (const auto& polygon : part.polys)
    if (polygon.size() < 3 || !count_points(polygon, count)) return std::unexpected(text("Invalid candidate polygons"));
  return {};
}

// The reference is checked like any other part, and its points count towards the same total even
// if it repeats one of the parts.
FrameStatus check_group(const rails::CandidateGroup& group, std::uint64_t& count) {
  if (group.parts.empty() || group.parts.size() > kMaxParts || group.lines.size() > kMaxLines)
    return std::unexpected(text("Invalid candidate group"));
  if (auto checked = check_part(group.reference, count); !checked) return checked;
  for (const auto& part : group.parts)
    if (auto checked = check_part(part, count); !checked) return checked;
  for (const auto& line : group.lines) {
    if (line.points.empty() || !count_points(line.points, count)) return std::unexpected(text("Invalid candidate line"));
    for (const auto& segment : line.segments) {
      const bool kind_ok = segment.kind == "L" || segment.kind == "C" || segment.kind == "Q";
      // A segment's points are added to those of its line, so a curve given in both forms counts
      // twice towards the input limit.
      if (!count_points(segment.p, count) || segment.p.size() < 2 || segment.p.size() > 4 || !kind_ok)
        return std::unexpected(text("Invalid candidate segment"));
    }
  }
  return {};
}

}  // namespace

FrameResult<rails::CandidateAnswer> run_frame_candidates(const rails::CandidateRequest& request,
                                                         FrameWorkBudget& budget) {
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  if (!valid_request(request)) return std::unexpected(text("Invalid frame candidate request"));
  std::uint64_t count = 0;
  for (const auto& group : request.groups)
    if (auto checked = check_group(group, count); !checked) return std::unexpected(checked.error());

  // parts[g] belongs to groups[g]; the loop below depends on this shared order. Building the
  // indexes outside the query loop means that 200 queries do not index the same parts 200 times.
  std::vector<std::vector<LetterIndex>> parts;
  for (const auto& group : request.groups) parts.push_back(index_group_parts(group));
  rails::CandidateAnswer answer;
  std::uint64_t output = 0;
  for (const rails::Query& query : request.queries) {
    // The reference stays valid while this query's rows are filled, because answer.rows grows only
    // when the next query starts.
    auto& rows = answer.rows.emplace_back();
    for (std::size_t g = 0; g < request.groups.size(); ++g) {
      auto row = generate_frame_candidates(request.groups[g], parts[g], query, request, budget);
      if (!row) return std::unexpected(row.error());
      // Both point lists of a row count, over all queries and groups. The row already exists when
      // it is counted, so the limit can be passed by one row at most before the request fails.
      output += row->points.size() + row->extra.size();
      if (output > kMaxOutputPoints) return std::unexpected(text("Frame candidate output limit"));
      // A row is kept even when it has no points, so a row's position always tells its group.
      rows.push_back(std::move(*row));
    }
  }
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  return answer;
}

}  // namespace brennholt::frames
