#pragma once
// Each checked entity as a contour: an analysis polyline that follows the curve to 0.005 mm
// (it decides joining, topology and parts, and is never written out), the entity itself as
// the contour's native curve, and whether the contour is closed.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "exchange/affine2d.hpp"
#include "exchange/dxf_entity.hpp"

namespace brennholt::exchange {

// One native entity of a contour as its path passes it: which one, and whether from its end to
// its start.
struct DxfPathPiece {
  std::size_t native = 0;
  bool backwards = false;
};

struct DxfContour {
  std::vector<Vec2> points;                 // millimetres, starting at the curve's start
  std::vector<DxfEntityRecord> natives;     // one entity, more after joining, in the order joined
  bool closed = false;
  // The natives in the order the contour runs from its first point, each with its direction,
  // as the joining laid them; empty: every native in stored order, forwards.
  std::vector<DxfPathPiece> path = {};
};

inline constexpr double kSamplingTolerance = 0.005;          // mm from the chord at three probes
inline constexpr std::size_t kMaxPointsPerCurve = 200'001;    // per sampled list
inline constexpr std::size_t kMaxAnalysisPoints = 4'000'000;  // per import
inline constexpr double kMaxCoordinate = 10'000'000;          // mm
inline constexpr std::size_t kMaxSplineControlPoints = 100'000;
inline constexpr std::string_view kPointLimit = "Curve sampling point limit";
inline constexpr std::string_view kInvalidSpline = "Unsupported/invalid SPLINE: control points, degree or knot vector";
inline constexpr std::string_view kInvalidFitPoints = "Unsupported/invalid SPLINE: fit points";
// Ends of curves closer than this meet: chains join there, a curve whose own ends meet is
// closed, and one declared closed may end this near its start. Drawing programs write
// coordinates to five or six decimals and round a point reached through two pieces twice, so
// ends meant to meet may lie 0.00001 mm apart (0.0003 mm in a drawing in inches); a thousandth
// of a millimetre holds that and is far below any cutter's width. A curve that lies wholly
// within it is a point.
inline constexpr double kJoinGap = 0.001;  // mm
// Polyline segments shorter than this add no analysis point.
inline constexpr double kShortestSegment = 1e-10;  // mm

// Analysis points an import may still make. A tiny file can insert a huge circle thousands of
// times; this limit refuses it long before memory runs out, far above any nestable drawing.
struct SamplingBudget {
  std::size_t points_left = kMaxAnalysisPoints;
};

// `budget` (when given) is charged with every point the curve makes. A SPLINE whose control
// points, degree or knots describe no curve but that has fit points is built through those;
// the contour's native entity is then that interpolated spline (closed when its fit points
// close, see `spline_through_fit_points`).
std::expected<DxfContour, std::string> build_native_curve(const DxfEntityRecord& entity,
                                                          SamplingBudget* budget = nullptr);

// Points of the arc of centre `c` and radius `r` from `start` sweeping `sweep` (radians,
// positive counter-clockwise).
std::expected<std::vector<Vec2>, std::string> sample_arc(Vec2 c, double r, double start, double sweep,
                                                         SamplingBudget* budget = nullptr);

// The polyline through the vertices with their bulge arcs; closed adds the segment back.
std::expected<std::vector<Vec2>, std::string> read_polyline_vertices(std::span<const DxfVertex> vertices, bool closed,
                                                                     SamplingBudget* budget = nullptr);

// The rational B-spline point at `u` (weights empty: all 1).
Vec2 evaluate_spline_point(const DxfSpline& spline, double u);

}  // namespace brennholt::exchange
