#pragma once
// Polygon booleans of the frame commands on the clipping library, with the job's budget and
// cancel flag honoured inside the library's sweep: polygons in millimetres go in as whole
// micrometres and come back as millimetres, under caps on input and output. Beside them the
// measures built on them: the covered share of a polygon, the inside share of a member
// quadrilateral's outline, rail bars, and polygons ordered by area.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

inline constexpr std::size_t kMaxBooleanPolygons = 10'000;
inline constexpr std::size_t kMaxBooleanPoints = 200'000;

enum class BooleanOperation { union_of, difference };

// The library's integer paths: x0, y0, x1, y1, … of all paths, and each path's point count.
struct ClipperPaths {
  std::vector<std::int64_t> coordinates;
  std::vector<std::size_t> counts;
};

struct BooleanResult {
  Rings polygons;                // every contour: each outer boundary, then what lies inside it
  std::size_t node_total = 0;    // contours of the result, outer boundaries and holes
  std::size_t outermost = 0;     // outer boundaries inside no other contour
};

// Checks a polygon list: counts, at least 3 points each, every coordinate finite and at
// most 1e9 in magnitude (one step per point).
FrameStatus prepare_boolean_input(const Rings& polygons, FrameWorkBudget& budget);
// The checked list in whole micrometres (floor(v × 1000 + 0.5)); one more step per point.
FrameResult<ClipperPaths> to_clipper_paths(const Rings& polygons, FrameWorkBudget& budget);
FrameResult<BooleanResult> frame_boolean(const Rings& subject, const Rings& clip, BooleanOperation operation,
                                         bool even_odd, FrameWorkBudget& budget);

// The callback the library polls: one budget step; its failure text is kept in the context.
struct ClipCancelContext {
  FrameWorkBudget& budget;
  std::string error;
};
std::int32_t clipper_cancel_callback(void* context);

// The share of `polygon`'s area that `covers` (even-odd) cover, on the 0.001 mm grid.
FrameResult<double> frame_coverage_boolean(const Ring& polygon, const Rings& covers, FrameWorkBudget& budget);

// The share of sample points on the quadrilateral's outline (one at least every 4 mm, both
// ends of each edge) that lie in the region's material or within 0.25 mm of it. With no
// region every sample counts as outside.
struct InsideFraction {
  double fraction = 0;
  std::size_t samples = 0;
};
FrameResult<InsideFraction> quad_inside_fraction(const Quad& quad, const Rings& region, FrameWorkBudget& budget);

// One rectangle per row: the profile of width `width` centred on the row's height, over the
// span at `first_span + i`.
struct RailSpan {
  double left = 0;
  double right = 0;
};
Rings rail_band_rectangles(std::span<const double> heights, std::span<const RailSpan> spans, std::size_t first_span,
                           double width);

// Stable, by descending absolute area; a polygon whose area is not a number comes first.
void sort_polygons_by_area(Rings& polygons);

}  // namespace brennholt::frames
