#pragma once
// The support choice of one letter group: picks its fixing points among the candidate rail
// points greedily by kind (free ends, junctions, corners, seeds, anchors, terminals, the
// rest), each kind held apart from the points already chosen by the minimum or the
// recommended spacing, and tops the list up to the required count, marking those `minFill`.
//
// The rails mode runs the choice for every group on every pair of rows, so the rows are
// first reduced to what the choice reads (position, kinds, end distance), once per request,
// and a choice names its points by their source until an answer needs them whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "frames/frame_work_budget.hpp"
#include "frames/rail_points.hpp"

namespace brennholt::frames {

using models::frame_rails::Row;

// A rail point as the support choice reads it.
struct SupportCandidate {
  enum Kind : std::uint8_t { terminal = 1, anchor = 2, free_end = 4, junction = 8, corner = 16 };
  double x = 0;
  double y = 0;
  double end_distance = 0;
  std::uint8_t kinds = 0;
  const FlaggedPoint* source = nullptr;

  bool is(Kind kind) const { return (kinds & kind) != 0; }
};
SupportCandidate support_candidate(const FlaggedPoint& point);

struct SupportRow {
  std::vector<SupportCandidate> points;
  std::vector<SupportCandidate> extra;
};
SupportRow support_row(const Row& row);

// A chosen point: its source, its position, and whether the top-up added it (`minFill`).
struct ChosenSupport {
  const FlaggedPoint* source = nullptr;
  double x = 0;
  double y = 0;
  bool filled = false;
};

// One greedy pass over `candidates`, extending `chosen` while it holds fewer than `limit`
// points: each round takes the candidate farthest from everything chosen (ties to the
// topmost, then the leftmost; among free ends only, the smallest `endDistance` first) that
// keeps `spacing` − 1e-6 from every chosen point. `mark` sets `minFill` on every point added.
FrameStatus fill_rail_supports(std::span<const SupportCandidate* const> candidates, std::vector<ChosenSupport>& chosen,
                               std::optional<std::size_t> limit, double spacing, bool mark, FrameWorkBudget& budget);

// The choice over reduced rows; keeps its working lists between calls.
class SupportChooser {
 public:
  // The chosen points, ascending by y, then x; valid until the next call.
  FrameResult<std::span<const ChosenSupport>> choose(std::span<const SupportRow* const> rows, std::size_t required,
                                                     std::span<const SupportCandidate> seeds, double minimum,
                                                     double recommended, FrameWorkBudget& budget);

 private:
  FrameStatus fill(bool (*keep)(const SupportCandidate&), std::span<const SupportCandidate> seeds,
                   std::optional<std::size_t> limit, double spacing, bool mark, FrameWorkBudget& budget);

  std::vector<const SupportCandidate*> points_;
  std::vector<const SupportCandidate*> extra_;
  std::vector<const SupportCandidate*> pass_;
  std::vector<ChosenSupport> chosen_;
};

// Copies of the chosen points with all their keys, `minFill` set on the ones added to fill.
FlaggedPoints chosen_points(std::span<const ChosenSupport> chosen);

// The choice over rows as the requests carry them.
FrameResult<FlaggedPoints> build_frame_rails(std::span<const Row* const> rows, std::size_t required,
                                             std::span<const FlaggedPoint> seeds, double minimum, double recommended,
                                             FrameWorkBudget& budget);

// Stable, ascending by y, then x, both in IEEE total order.
void sort_by_height(FlaggedPoints& points);

}  // namespace brennholt::frames
