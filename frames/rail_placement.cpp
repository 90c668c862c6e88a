/*
 * Searches all pairs of candidate heights for the best-scoring one. After validation each
 * candidate's rows are reduced once, then every pair with enough room has its support points
 * chosen group by group. The counts from the groups are summed into a six-entry score, compared
 * entry by entry, and the winner's heights and points are copied out. An error from a check, a
 * budget tick or the chooser ends the search, dropping any best pair found so far.
 */
#include "frames/rail_placement.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "frames/frame_shapes.hpp"
#include "frames/rail_points.hpp"
#include "frames/rail_supports.hpp"

namespace brennholt::frames {
namespace {

// 100 candidates make at most 4,950 pairs, and each pair runs the chooser once per group.
constexpr std::size_t kMaxCandidates = 100;
constexpr std::size_t kMaxGroups = 10'000;
constexpr std::size_t kMaxPerGroup = 10'000;
constexpr double kMaxSpacing = 100'000;
constexpr double kRailGap = 0.1;  // least room between two rails beyond the profile

bool valid_request(const models::frame_rails::Rails& r) {
  const auto& s = r.spacing;
  if (!std::isfinite(s.minimum) || s.minimum < 0.2 || s.minimum > kMaxSpacing || !std::isfinite(s.recommended) ||
      s.recommended < s.minimum || s.recommended > kMaxSpacing)
    return false;
  if (r.groups.empty() || r.groups.size() > kMaxGroups ||
      !std::ranges::all_of(r.groups, [](const auto& g) {
        return g.required <= kMaxPerGroup && g.copies >= 1 && g.copies <= kMaxPerGroup;
      }))
    return false;
  // A request that is not automatic brings exactly two candidates, so there is a single pair to
  // score.
  if (r.candidates.size() > kMaxCandidates || (!r.automatic && r.candidates.size() != 2)) return false;
  if (!std::isfinite(r.profile) || r.profile <= 0 || r.profile > 1000 || !valid_frame_coordinate(r.bounds_y) ||
      !std::isfinite(r.bounds_height) || r.bounds_height <= 0 || r.bounds_height > kMaxFrameCoordinate)
    return false;
  // One top and one bottom row per group lets the search index rows by group number without a
  // bounds check.
  for (const auto& candidate : r.candidates)
    if (!valid_frame_coordinate(candidate.y) || candidate.top.size() != r.groups.size() ||
        candidate.bottom.size() != r.groups.size())
      return false;
  // Strictly rising heights, with equal ones refused, make the gap of a pair i < j positive.
  for (std::size_t i = 1; i < r.candidates.size(); ++i)
    if (!(r.candidates[i].y > r.candidates[i - 1].y)) return false;
  return true;
}

// Both rows of each group, with their optional points, add to the same running count.
FrameStatus check_candidate_points(const models::frame_rails::Rails& r, std::uint64_t& rail_points) {
  for (const auto& candidate : r.candidates) {
    for (const auto* rows : {&candidate.top, &candidate.bottom}) {
      for (const Row& row : *rows) {
        if (auto checked = check_rail_points(row.points, rail_points); !checked) return checked;
        if (auto checked = check_rail_points(row.extra, rail_points); !checked) return checked;
      }
    }
  }
  return {};
}

// Whether `score` beats `best`: the first entry that differs by more than the tolerance decides.
bool beats(const std::array<double, 6>& score, const std::array<double, 6>& best) {
  for (std::size_t i = 0; i < score.size(); ++i)
    if (std::fabs(score[i] - best[i]) > kScoreTolerance) return score[i] > best[i];
  // A tie within the tolerance does not win, so the earlier pair stays.
  return false;
}

// A score entry that counts against a pair; no entry is written as −0.
template <class T>
double penalty(T value) {
  // The cast comes before the minus sign because negating an unsigned count would wrap to a huge
  // positive number.
  return value == 0 ? 0.0 : -static_cast<double>(value);
}

}  // namespace

FrameResult<std::optional<RailSelection>> run_rail_placement(const models::frame_rails::Rails& request,
                                                             FrameWorkBudget& budget, std::uint64_t& rail_points) {
  if (!valid_request(request)) return std::unexpected(std::string("Invalid rail selection input"));
  if (auto checked = check_candidate_points(request, rail_points); !checked) return std::unexpected(checked.error());

  const auto& candidates = request.candidates;
  // The rows reduced once for all the pairs they take part in.
  std::vector<std::vector<SupportRow>> tops, bottoms;
  for (const auto& candidate : candidates) {
    auto& top = tops.emplace_back();
    auto& bottom = bottoms.emplace_back();
    for (const Row& row : candidate.top) top.push_back(support_row(row));
    for (const Row& row : candidate.bottom) bottom.push_back(support_row(row));
  }
  const double middle = request.bounds_y + request.bounds_height / 2;
  const std::size_t groups = request.groups.size();
  std::optional<RailSelection> best;
  SupportChooser chooser;
  // Reused for each pair: the group loop overwrites every entry, so it holds the current pair's
  // points once that loop ends.
  std::vector<std::vector<ChosenSupport>> chosen(groups);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
      const double gap = candidates[j].y - candidates[i].y;
      // With profile 20, a gap of 20.05 is skipped and 20.2 is tried. Skipping goes on to the next
      // j, which lies farther away. A pair given by a non-automatic request is scored whatever its
      // gap.
      if (request.automatic && request.profile + kRailGap > gap) continue;
      std::uint64_t unsupported = 0, missing = 0, held = 0, holes = 0;
      for (std::size_t k = 0; k < groups; ++k) {
        // The rail with the smaller y supplies its top row, the other its bottom row.
        const SupportRow* rows[] = {&tops[i][k], &bottoms[j][k]};
        auto points = chooser.choose(rows, request.groups[k].required, {}, request.spacing.minimum,
                                     request.spacing.recommended, budget);
        if (!points) return std::unexpected(points.error());
        const std::uint64_t n = points->size();
        const std::uint64_t copies = request.groups[k].copies;
        const std::uint64_t required = request.groups[k].required;
        if (n == 0) unsupported += copies;
        // The comparison guards the unsigned subtraction. With 3 copies, 4 points required and 1
        // chosen, missing grows by 9 and holes by 3; with none chosen, missing grows by 12 and
        // unsupported by 3.
        if (required > n) missing += copies * (required - n);
        if (n >= 2) held += copies;
        holes += copies * n;
        chosen[k].assign(points->begin(), points->end());
      }
      const double off_centre =
          std::fabs((candidates[i].y + candidates[j].y) / 2 - middle) / request.bounds_height;
      // Larger is better in each entry, so costs enter negated. Order is priority: a wider gap
      // cannot make up for one more unsupported copy. On bounds 0 to 100, rails at 20 and 70 give
      // gap 0.5 and off-centre 0.05.
      const std::array<double, 6> score{penalty(unsupported), penalty(missing), static_cast<double>(held),
                                        gap / request.bounds_height, penalty(off_centre), penalty(holes)};
      if (!best || beats(score, best->score)) {
        // Starts from a fresh selection, since the points are appended below and would otherwise
        // follow those of the previous best.
        best.emplace();
        best->score = score;
        best->rows = {candidates[i].y, candidates[j].y};
        for (const auto& group : chosen) best->chosen.push_back(chosen_points(group));
      }
    }
  }
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  // Empty, but not an error, when there were fewer than two candidates or every pair was too
  // close.
  return best;
}

}  // namespace brennholt::frames
