/*
 * Checks a rectangle job and reduces its parts to whole-hundredth sizes that can be packed. For
 * each part the outer contour yields a reserved rectangle in its own rotated axes, the allowed
 * angles yield one or two turns, each turn yields a variant, and the contours are then tested
 * against the rectangle while their area is summed. The result pairs a packing request with a
 * registry that keeps the exact shapes and turns, both in part order. The point total runs across
 * the whole job.
 */
#include "engines/rectangle_validation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace brennholt::engines::rectangle {
namespace {

constexpr const char* kInvalidInput = "Invalid rectangle input";
constexpr const char* kNotRectangular = "Outer contour is not rectangular";
constexpr const char* kStopped = "stopped";
constexpr double kDegreesPerRadian = 57.29577951308232;
// Measured in hundredths, it absorbs binary noise: 1.1 * 100 is 110.00000000000001, which would
// otherwise round up to 111.
constexpr double kRoundingSlack = 0.0000001;
constexpr double kDuplicatePointDistance = 0.00000001;

std::unexpected<std::string> fail(const char* text) { return std::unexpected(std::string(text)); }

// Saturating conversion; NaN gives 0.
std::int64_t saturate(double value) {
  // Casting NaN or an out-of-range double to an integer is undefined, so those cases go first. The
  // upper literal becomes 2^63 as a double, hence `>=`.
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// Millimetres to whole hundredths, rounding up what is not a whole hundredth already.
std::int64_t hundredths_up(double mm) { return saturate(std::ceil(mm * 100 - kRoundingSlack)); }
// Used for the sheet, while parts and gap round up, so rounding errs towards spare room. The slack
// keeps 0.29 mm at 29, though 0.29 * 100 falls just below it.
std::int64_t hundredths_down(double mm) { return saturate(std::floor(mm * 100 + kRoundingSlack)); }

bool all_finite(const Matrix& matrix) {
  return std::all_of(matrix.begin(), matrix.end(), [](double v) { return std::isfinite(v); });
}

bool within(double value, double limit) { return std::isfinite(value) && std::fabs(value) <= limit; }

struct MappedPoint {
  double x, y;
};

MappedPoint map_point(const Matrix& m, double x, double y, double upm) {
  return {(m[0] * x + m[2] * y + m[4]) / upm, (m[1] * x + m[3] * y + m[5]) / upm};
}

// Reduces an angle in degrees into [0, 360).
double reduce_degrees(double degrees) {
  // fmod keeps the sign of its input, so -90 needs the addition to become 270. A tiny negative
  // remainder can round to exactly 360 there, which the last step brings to 0.
  double reduced = std::fmod(degrees, 360.0);
  if (reduced < 0) reduced += 360.0;
  if (reduced >= 360.0) reduced -= 360.0;
  return reduced;
}

// The part's index keeps ids distinct within a job even when the three texts are empty and become
// null, as in [null,null,null,3]. Invalid UTF-8 is replaced, since dump would throw by default.
std::string instance_id(const Part& part) {
  const auto text_or_null = [](const std::string& text) {
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
  };
  return nlohmann::json::array(
             {text_or_null(part.source_id), text_or_null(part.copy_index), text_or_null(part.group_id), part.index})
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Checks one contour against the reserved rectangle and gives its signed share of the
// part's material area.
std::expected<double, std::string> contour_area(const Contour& contour, const Shape& shape, double upm,
                                                std::size_t& total_points, const std::atomic<bool>& cancel) {
  if (contour.points.size() > kMaxContourPoints) return fail(kInvalidInput);
  total_points += contour.points.size();
  if (total_points > kMaxTotalPoints || !all_finite(contour.matrix)) return fail(kInvalidInput);
  double twice_area = 0;
  const std::size_t n = contour.points.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (cancel.load()) return fail(kStopped);
    const Point& p = contour.points[i];
    if (!within(p.x, kMaxCoordinate) || !within(p.y, kMaxCoordinate)) return fail(kInvalidInput);
    const MappedPoint q = map_point(contour.matrix, p.x, p.y, upm);
    // The same rotated axes in which `reserved_rectangle` measured the shape, so the sides can be
    // compared directly.
    const double along = q.x * shape.c + q.y * shape.s;
    const double across = q.y * shape.c - q.x * shape.s;
    if (!(along >= shape.x - kSideTolerance && along <= shape.x + shape.w + kSideTolerance) ||
        !(across >= shape.y - kSideTolerance && across <= shape.y + shape.h + kSideTolerance))
      return fail("Original geometry exceeds reserved rectangle");
    const Point& next = contour.points[(i + 1) % n];
    twice_area += p.x * next.y - next.x * p.y;
  }
  const Matrix& m = contour.matrix;
  // The shoelace sum is in local units, and the determinant scales it to drawing units. A 10 by 10
  // square sums to 200; with a determinant of 4 and an upm of 2 that is 100 square millimetres.
  // The absolute value makes the winding direction irrelevant, so only `hole` decides the sign.
  const double area = std::fabs(twice_area * (m[0] * m[3] - m[2] * m[1]) * 0.5) / (upm * upm);
  return contour.hole ? -area : area;
}

}  // namespace

nlohmann::json to_json(const Item& item) {
  nlohmann::json variants = nlohmann::json::array();
  for (const Variant& v : item.variants)
    variants.push_back({{"variantIndex", v.variant_index}, {"angle", v.angle}, {"w", v.w}, {"h", v.h}});
  return {{"itemIndex", item.item_index}, {"area", item.area}, {"variants", std::move(variants)}};
}

// Lengths here are whole hundredths of a millimetre, as `resMm` says, but an item's `area` stays
// in square millimetres.
nlohmann::json to_json(const PackingRequest& request) {
  nlohmann::json items = nlohmann::json::array();
  for (const Item& item : request.items) items.push_back(to_json(item));
  return {{"geometry", "rectangles-v1"}, {"GW", request.gw}, {"GH", request.gh},
          {"gapPx", request.gap_px},     {"resMm", 0.01},    {"objective", "compact"},
          {"items", std::move(items)}};
}

nlohmann::json to_json(const Prepared& prepared) {
  nlohmann::json registry = nlohmann::json::array();
  for (const Entry& entry : prepared.registry) {
    nlohmann::json turns = nlohmann::json::array();
    for (const Turn& turn : entry.turns) turns.push_back({{"turn", turn.turn}, {"absolute", turn.absolute}});
    const Shape& s = entry.shape;
    registry.push_back(
        {{"index", entry.index},
         {"instanceId", entry.instance_id},
         {"sourceIndices", entry.source_indices},
         {"shape", {{"c", s.c}, {"s", s.s}, {"x", s.x}, {"y", s.y}, {"w", s.w}, {"h", s.h}, {"angle", s.angle}}},
         {"turns", std::move(turns)}});
  }
  return {{"request", to_json(prepared.request)}, {"registry", std::move(registry)}};
}

// Takes the longest edge as the axis, measures the extent along and across it, then demands that
// the outline follow the four sides once. The error `kNotRectangular` is the one that lets the
// caller fall back on the part's bounds.
std::expected<Shape, std::string> reserved_rectangle(const Part& part, double upm, const std::atomic<bool>& cancel) {
  std::vector<MappedPoint> points;
  points.reserve(part.outer.size());
  for (const Point& p : part.outer) {
    const MappedPoint q = map_point(part.matrix, p.x, p.y, upm);
    if (!within(q.x, kMaxCoordinate) || !within(q.y, kMaxCoordinate)) return fail(kInvalidInput);
    // Only neighbours are compared. A closing point that repeats the first one stays and adds an
    // edge of zero length, which changes neither area nor perimeter.
    if (!points.empty() && std::hypot(q.x - points.back().x, q.y - points.back().y) <= kDuplicatePointDistance)
      continue;
    points.push_back(q);
  }
  const std::size_t n = points.size();
  if (n < 4) return fail(kNotRectangular);

  std::size_t longest = 0;
  double longest_length = -1;
  for (std::size_t i = 0; i < n; ++i) {
    if (cancel.load()) return fail(kStopped);
    const MappedPoint& a = points[i];
    const MappedPoint& b = points[(i + 1) % n];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length > longest_length) {
      longest_length = length;
      longest = i;
    }
  }
  const MappedPoint& from = points[longest];
  const MappedPoint& to = points[(longest + 1) % n];
  // The length cannot be zero: at least four points are left, and neighbours in the list lie
  // farther apart than the duplicate distance.
  const double c = (to.x - from.x) / longest_length, s = (to.y - from.y) / longest_length;

  std::vector<MappedPoint> local(n);  // (along, across)
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (std::size_t i = 0; i < n; ++i) {
    local[i] = {points[i].x * c + points[i].y * s, points[i].y * c - points[i].x * s};
    x0 = std::min(x0, local[i].x);
    x1 = std::max(x1, local[i].x);
    y0 = std::min(y0, local[i].y);
    y1 = std::max(y1, local[i].y);
  }
  const double w = x1 - x0, h = y1 - y0;
  const auto on_a_side = [&](double along, double across) {
    const double distance = std::min(std::min(std::fabs(along - x0), std::fabs(along - x1)),
                                     std::min(std::fabs(across - y0), std::fabs(across - y1)));
    return distance < kSideTolerance;
  };
  double twice_area = 0, perimeter = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const MappedPoint& a = local[i];
    const MappedPoint& b = local[(i + 1) % n];
    // The midpoint exposes an edge that cuts a corner: from (0, 3) to (3, 0) both ends lie on the
    // outline, but (1.5, 1.5) does not.
    if (!on_a_side(a.x, a.y) || !on_a_side((a.x + b.x) / 2, (a.y + b.y) / 2) || !on_a_side(b.x, b.y))
      return fail(kNotRectangular);
    twice_area += a.x * b.y - a.y * b.x;
    perimeter += std::hypot(b.x - a.x, b.y - a.y);
  }
  // An outline can keep to the sides and still not go round once. Tracing it twice doubles the
  // area; going back over a stretch leaves the area but lengthens the perimeter.
  if (!(w > 0 && h > 0) || !(std::fabs(std::fabs(twice_area) / 2 - w * h) <= (w + h) * kSideTolerance) ||
      !(std::fabs(perimeter - 2 * (w + h)) <= 0.01))
    return fail(kNotRectangular);
  // `x0` and `y0` are in the rotated axes, not in drawing axes. The angle undoes the edge's
  // direction: an edge pointing along +y gives -90.
  return Shape{c, s, x0, y0, w, h, -std::atan2(s, c) * kDegreesPerRadian + 0.0};  // + 0.0: never -0
}

// Keeps the first allowed quarter turn and the first one at right angles to it. A half turn adds
// nothing, since it has the same footprint. With `continuous` set the result is therefore 0 and
// 90.
std::vector<Turn> rectangle_orientation_check(double angle, const std::vector<double>& allowed_angles,
                                              bool continuous) {
  std::vector<Turn> turns;
  for (int turn : {0, 90, 180, 270}) {
    const double absolute = reduce_degrees(angle + turn);
    const bool allowed = continuous || std::any_of(allowed_angles.begin(), allowed_angles.end(), [&](double a) {
                           // The shift by 540 gives the signed difference in [-180, 180), so 359
                           // against 0 counts as -1 and not as 359.
                           return std::fabs(reduce_degrees(absolute - a + 540.0) - 180.0) < kAngleTolerance;
                         });
    if (!allowed) continue;
    if (turns.empty())
      turns.push_back({turn, absolute});
    else if (turns.size() == 1 && (turn - turns[0].turn) % 180 == 90)
      turns.push_back({turn, absolute});
  }
  return turns;
}

std::expected<Prepared, std::string> validate_rectangle_job(const Job& job, const std::atomic<bool>& cancel) {
  if (cancel.load()) return fail(kStopped);
  const auto sheet_length_ok = [](double v) { return std::isfinite(v) && v >= 0 && v <= kMaxSheetLength; };
  if (job.parts.empty() || job.parts.size() > kMaxParts || !std::isfinite(job.upm) || !(job.upm > 0) ||
      job.upm > kMaxUpm || !sheet_length_ok(job.sheet_w) || !sheet_length_ok(job.sheet_h) ||
      !sheet_length_ok(job.margin) || !sheet_length_ok(job.gap) || job.allowed_angles.size() > kMaxAllowedAngles ||
      !std::all_of(job.allowed_angles.begin(), job.allowed_angles.end(), [](double a) { return std::isfinite(a); }))
    return fail(kInvalidInput);

  Prepared prepared;
  PackingRequest& request = prepared.request;
  request.gw = hundredths_down(job.sheet_w - 2 * job.margin);
  request.gh = hundredths_down(job.sheet_h - 2 * job.margin);
  request.gap_px = hundredths_up(job.gap);
  if (request.gw < 1 || request.gw > kMaxUnits || request.gh < 1 || request.gh > kMaxUnits)
    return fail("Invalid working sheet");

  std::size_t total_points = 0;
  std::unordered_set<std::size_t> seen_sources;
  for (std::size_t position = 0; position < job.parts.size(); ++position) {
    if (cancel.load()) return fail(kStopped);
    const Part& part = job.parts[position];
    total_points += part.outer.size();
    // Items, registry and engine groups name a part by its position, so an index that differs from
    // it is refused.
    if (part.index != position || part.outer.size() > kMaxContourPoints || total_points > kMaxTotalPoints ||
        !all_finite(part.matrix) || part.source_indices.empty() || part.source_indices.size() > kMaxSourceIndices ||
        part.contours.size() > kMaxContours || part.source_id.size() > kMaxIdBytes ||
        part.copy_index.size() > kMaxIdBytes || part.group_id.size() > kMaxIdBytes)
      return fail(kInvalidInput);
    for (std::size_t source : part.source_indices)
      if (!seen_sources.insert(source).second) return fail("Duplicate rectangle source contour");

    auto shape = reserved_rectangle(part, job.upm, cancel);
    // A cancel or an invalid coordinate is not rescued this way. The bounding box is axis-aligned,
    // hence c = 1, s = 0 and angle 0.
    if (!shape && shape.error() == kNotRectangular && part.bounds) {
      const auto& [bx, by, bw, bh] = *part.bounds;
      if (!within(bx, kMaxCoordinate) || !within(by, kMaxCoordinate) || !within(bw, kMaxCoordinate) ||
          !within(bh, kMaxCoordinate) || !(bw > 0) || !(bh > 0))
        return fail(kInvalidInput);
      shape = Shape{1, 0, bx / job.upm, by / job.upm, bw / job.upm, bh / job.upm, 0};
    }
    if (!shape) return std::unexpected(shape.error());

    std::vector<Turn> turns = rectangle_orientation_check(shape->angle, job.allowed_angles, job.continuous);
    if (turns.empty()) return fail("Rectangle rotation is incompatible with selected source axis");

    Item item{position, 0, {}};
    bool fits = false;
    for (std::size_t i = 0; i < turns.size(); ++i) {
      // A quarter turn swaps the sides, so if turn 90 is the only one allowed, the first variant
      // is already the swapped one.
      const bool upright = turns[i].turn % 180 == 0;
      const std::int64_t w = hundredths_up(upright ? shape->w : shape->h);
      const std::int64_t h = hundredths_up(upright ? shape->h : shape->w);
      if (w < 1 || w > kMaxUnits || h < 1 || h > kMaxUnits) return fail(kInvalidInput);
      fits = fits || (w <= request.gw && h <= request.gh);
      // The stored angle is relative to the first variant and is not the part's real turn. That
      // one stands at the same position in `turns`, which may be moved into the registry only
      // after this loop.
      item.variants.push_back({static_cast<int>(i), i == 0 ? 0 : 90, w, h});
    }
    if (!fits)
      return std::unexpected("Rectangle " + std::to_string(position) + " does not fit in an allowed orientation");

    Entry entry{position, instance_id(part), part.source_indices, *shape, std::move(turns)};
    double area = 0;
    for (const Contour& contour : part.contours) {
      auto share = contour_area(contour, *shape, job.upm, total_points, cancel);
      if (!share) return std::unexpected(share.error());
      area += *share;
    }
    // Holes count as negative, so a part whose holes outweigh its material is refused, while zero,
    // as with no contours, passes.
    if (!std::isfinite(area) || area < 0) return fail("Invalid original rectangle material area");
    item.area = area;
    request.items.push_back(std::move(item));
    prepared.registry.push_back(std::move(entry));
  }
  return prepared;
}

}  // namespace brennholt::engines::rectangle
