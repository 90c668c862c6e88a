/*
 * Builds the outline of a frame from two rails, its posts and braces, and its ready-made supports.
 * Rail ends come from the request or from the widened bounds; posts and braces are first collected
 * as axes between the two rows and then turned into tubes. The list of bars thus grows in a fixed
 * order: rails, connections, overhangs. Their union gives the closed polygons, from which the
 * bounds are taken. Loosely typed JSON for braces and supports is checked as it is read, so a bad
 * one can still fail the build after earlier bars were made.
 */
#include "frames/frame_shape.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frames/frame_boolean.hpp"
#include "frames/frame_shapes.hpp"

namespace brennholt::frames {
namespace {

namespace rails = models::frame_rails;

constexpr std::size_t kMaxBraces = 100;
constexpr std::size_t kMaxOverhangs = 500;
constexpr double kEndTolerance = 0.000001;

std::string text(std::string_view s) { return std::string(s); }

bool valid_request(const rails::ShapeRequest& r) {
  // Bounds may have zero width or height; whether the rails are long enough is left to valid_ends.
  auto span_ok = [](double v) { return std::isfinite(v) && v >= 0 && v <= kMaxFrameCoordinate; };
  return valid_frame_point(r.bounds.x, r.bounds.y) && span_ok(r.bounds.width) && span_ok(r.bounds.height) &&
         std::isfinite(r.width) && r.width >= 1 && r.width <= 200 && valid_frame_coordinate(r.extension) &&
         valid_frame_coordinate(r.rows[0]) && valid_frame_coordinate(r.rows[1]) && r.rows[0] < r.rows[1] &&
         r.braces.size() <= kMaxBraces && r.overhangs.size() <= kMaxOverhangs && r.sides.is_object();
}

// Each rail must have room for two posts side by side: at a width of 20 it needs a length of 40,
// less a tiny tolerance for rounding.
bool valid_ends(const std::vector<rails::RailEnd>& ends, double width) {
  return ends.size() == 2 && std::ranges::all_of(ends, [width](const rails::RailEnd& e) {
           return valid_frame_coordinate(e.left) && valid_frame_coordinate(e.right) &&
                  e.right - e.left >= 2 * width - kEndTolerance;
         });
}

// A post is left out only when its key holds the JSON value false.
bool post_wanted(const nlohmann::json& sides, const char* key) {
  auto found = sides.find(key);
  // A missing key, null or 0 therefore keeps the post.
  return found == sides.end() || !(found->is_boolean() && !found->get<bool>());
}

// A brace's x on one rail axis.
FrameResult<double> brace_x(const nlohmann::json& brace, const char* key) {
  auto found = brace.find(key);
  // A missing or non-numeric value and a number out of range give different error texts.
  if (found == brace.end() || !found->is_number()) return std::unexpected(text("Invalid frame geometry metadata"));
  const double x = found->get<double>();
  if (!valid_frame_coordinate(x)) return std::unexpected(text("Invalid frame geometry coordinate"));
  return x;
}

// The tube along an axis from the first rail axis to the second, ending in horizontal edges
// on the rails' inner faces (as wide as the slanted tube, so no square end sticks out).
Ring tube_quad(const Point& top, const Point& bottom, double width) {
  // Needs dy above 0, which the strictly ascending rows ensure. c is how far the axis drifts
  // sideways over half a width, and s is half the slanted tube's horizontal extent. From (0, 0) to
  // (100, 100) at a width of 20, c is 10 and s about 14.14, so the top edge runs from -4.14 to
  // 24.14 at y = 10. An upright tube has c = 0 and s = 10, a plain rectangle.
  const double h = width / 2;
  const double dx = bottom.x - top.x;
  const double dy = bottom.y - top.y;
  const double c = dx / dy * h;
  const double s = frame_length(dx, dy) * h / dy;
  return {{top.x + c - s, top.y + h}, {top.x + c + s, top.y + h}, {bottom.x - c + s, bottom.y - h},
          {bottom.x - c - s, bottom.y - h}};
}

// Reads a point as [x, y] or as an object with x and y. An array must have exactly two numbers,
// while further keys in an object are ignored.
std::optional<Point> support_point(const nlohmann::json& value) {
  if (value.is_array()) {
    if (value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
    return Point{value[0].get<double>(), value[1].get<double>()};
  }
  if (value.is_object()) {
    auto x = value.find("x");
    auto y = value.find("y");
    if (x == value.end() || y == value.end() || !x->is_number() || !y->is_number()) return std::nullopt;
    return Point{x->get<double>(), y->get<double>()};
  }
  return std::nullopt;
}

FrameResult<Ring> support_polygon(const nlohmann::json& overhang) {
  // The key must be known to exist before the lookup below, because operator[] on a const JSON
  // object does not insert a missing one.
  if (!overhang.is_object() || !overhang.contains("poly")) return std::unexpected(text("Missing support polygon"));
  const nlohmann::json& poly = overhang["poly"];
  if (!poly.is_array()) return std::unexpected(text("Invalid support polygon"));
  Ring ring;
  for (const nlohmann::json& value : poly) {
    auto p = support_point(value);
    if (!p) return std::unexpected(text("Invalid support polygon"));
    ring.push_back(*p);
  }
  return ring;
}

models::FrameBounds bounds_of(const Rings& polygons) {
  // Inverted infinities let the first point set all four sides. Without points they would remain,
  // so the caller refuses an empty polygon list before it calls this.
  double left = std::numeric_limits<double>::infinity(), top = left;
  double right = -left, bottom = -left;
  for (const Ring& ring : polygons)
    for (const Point& p : ring) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  return {left, top, right - left, bottom - top};
}

}  // namespace

FrameResult<rails::ShapeAnswer> build_frame_shape(const rails::ShapeRequest& request, FrameWorkBudget& budget) {
  if (!valid_request(request)) return std::unexpected(text("Invalid frame geometry request"));
  const double w = request.width;
  const auto& box = request.bounds;
  // Without given ends, both rails get the bounds widened on both sides: x = 10, a width of 300
  // and an extension of 20 give -10 to 330. These defaults must pass valid_ends as well.
  std::vector<rails::RailEnd> ends = request.ends.value_or(std::vector<rails::RailEnd>(
      2, rails::RailEnd{box.x - request.extension, box.x + box.width + request.extension}));
  if (!valid_ends(ends, w)) return std::unexpected(text(kRailTooShortText));

  rails::ShapeAnswer answer;
  const RailSpan spans[] = {{ends[0].left, ends[0].right}, {ends[1].left, ends[1].right}};
  answer.bars = rail_band_rectangles(request.rows, spans, 0, w);

  const double top = request.rows[0];
  const double bottom = request.rows[1];
  if (post_wanted(request.sides, "left")) {
    // The axis sits half a width inside the rail end, so an upright post is flush with it. Each
    // end follows its own rail, so rails with different left ends give a slanted post.
    answer.connections.push_back({Point{ends[0].left + w / 2, top}, Point{ends[1].left + w / 2, bottom}});
    answer.connection_ids.push_back("side-left");
  }
  if (post_wanted(request.sides, "right")) {
    answer.connections.push_back({Point{ends[0].right - w / 2, top}, Point{ends[1].right - w / 2, bottom}});
    answer.connection_ids.push_back("side-right");
  }
  for (const nlohmann::json& brace : request.braces) {
    if (!brace.is_object()) return std::unexpected(text("Invalid frame geometry metadata"));
    auto top_x = brace_x(brace, "topX");
    if (!top_x) return std::unexpected(top_x.error());
    auto bottom_x = brace_x(brace, "bottomX");
    if (!bottom_x) return std::unexpected(bottom_x.error());
    // The ID is taken over as it stands, whatever its JSON type; only its absence is an error.
    auto id = brace.find("id");
    if (id == brace.end()) return std::unexpected(text("Missing frame brace ID"));
    // Axis and ID are pushed together, here and for the posts, so equal indices in the two lists
    // belong to the same connection.
    answer.connections.push_back({Point{*top_x, top}, Point{*bottom_x, bottom}});
    answer.connection_ids.push_back(*id);
  }
  for (const auto& [a, b] : answer.connections) {
    if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
    answer.bars.push_back(tube_quad(a, b, w));
  }
  for (const nlohmann::json& overhang : request.overhangs) {
    auto polygon = support_polygon(overhang);
    if (!polygon) return std::unexpected(polygon.error());
    answer.bars.push_back(std::move(*polygon));
  }

  // The bars are passed without a move because they are part of the answer alongside the united
  // polygons.
  auto united = frame_boolean(answer.bars, {}, BooleanOperation::union_of, false, budget);
  if (!united) return std::unexpected(united.error());
  answer.polys = std::move(united->polygons);
  sort_polygons_by_area(answer.polys);
  if (answer.polys.empty()) return std::unexpected(text(kNoClosedFrameText));
  answer.bounds = bounds_of(answer.polys);
  answer.rows = request.rows;
  answer.width = w;
  answer.extension = request.extension;
  // Moved only here, after the last use of the ends for rails and posts.
  answer.rail_ends = std::move(ends);
  answer.sides = request.sides;
  answer.braces = request.braces;
  answer.overhangs = request.overhangs;
  return answer;
}

}  // namespace brennholt::frames
