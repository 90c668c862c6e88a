#include "tivver/geometry/modify_shape.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "tivver/geometry/close_narrow_concavities.hpp"
#include "tivver/geometry/import_simple_polygon.hpp"
#include "tivver/geometry/polygon_buffer.hpp"
#include "tivver/geometry/simplify_shape.hpp"
#include "tivver/geometry/strip_heights.hpp"

namespace tivver::geometry {

namespace {

std::expected<SimplePolygon, std::string> offset_shape(const SimplePolygon& shape, float offset,
                                                       ShapeModifyMode mode) {
  std::vector<DPoint> ring;
  ring.reserve(shape.vertex_count() + 1);
  for (const Point& p : shape.points()) ring.push_back({p.x, p.y});
  // A NaN comparison counts as different, so such a ring is closed explicitly too.
  if (!(ring.back().x == ring.front().x && ring.back().y == ring.front().y)) {
    ring.push_back(ring.front());
  }
  const double distance = mode == ShapeModifyMode::inflate ? double{offset} : -double{offset};
  auto polygons = buffer_polygon(ring, distance);
  if (!polygons) return std::unexpected(std::move(polygons.error()));
  if (polygons->empty() || polygons->front().empty()) {
    return std::unexpected(std::string("Offset resulted in an empty polygon"));
  }
  if (polygons->size() > 1) {
    spdlog::warn("Offset resulted in multiple polygons, taking the first one.");
  }

  const std::vector<DPoint>& outline = polygons->front();
  std::vector<Point> points;
  points.reserve(outline.size() + 1);
  for (const DPoint& p : outline) {
    points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  }
  points.push_back(points.front());  // the closing repeat, which the cleaning drops again
  return import_simple_polygon(std::move(points));
}

using OffsetResult = std::expected<SimplePolygon, std::string>;

// Clipper's offset cannot be interrupted, and on a spiky outline of many vertices it runs for
// minutes. With a stop to watch, it runs on a thread of its own on its own copy of the shape;
// when the stop fires the thread is left to finish unseen and nothing is answered (the caller
// refuses a stopped shape). The first look at the stop comes after a quarter of a second, so
// an ordinary offset never polls.
std::optional<OffsetResult> offset_unless_stopped(const SimplePolygon& shape, float offset,
                                                  ShapeModifyMode mode, const StopCheck& stop) {
  if (!stop) return offset_shape(shape, offset, mode);
  auto task = std::make_shared<std::packaged_task<OffsetResult()>>(
      [shape, offset, mode] { return offset_shape(shape, offset, mode); });
  std::future<OffsetResult> answer = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  auto wait = std::chrono::milliseconds(250);
  while (answer.wait_for(wait) != std::future_status::ready) {
    if (stop_requested(stop)) return std::nullopt;
    wait = std::chrono::milliseconds(20);
  }
  return answer.get();
}

}  // namespace

std::expected<SimplePolygon, std::string> modify_shape(const SimplePolygon& shape,
                                                       const ShapeModifyConfig& config,
                                                       const DTransformation& pre_transformation,
                                                       ShapeModifyMode mode,
                                                       const StopCheck& stop,
                                                       std::span<const float> strip_angles) {
  SimplePolygon working = transform_clone(shape, transformation_from_dt(pre_transformation));
  // The caller generates a surrogate for the modified shape.
  working.remove_surrogate();

  // The room the item needs across the strip under each rotation: the posed shape's band,
  // widened by the offset (as far as the offset's round corners would reach).
  if (mode == ShapeModifyMode::deflate) strip_angles = {};
  std::vector<HeightBand> needed;

  // A NaN offset counts as not zero and reaches the buffering, which refuses it.
  if (config.offset && *config.offset != 0.0f) {
    if (*config.offset > 0.0f) needed = widened(height_bands(working.points(), strip_angles), *config.offset);
    auto offset = offset_unless_stopped(working, *config.offset, mode, stop);
    if (!offset) return working;
    if (!*offset) return std::move(*offset);
    working = std::move(**offset);
    if (auto cut = cut_to_bands(working, needed)) working = std::move(*cut);
  }

  if (config.simplify_tolerance) {
    const float tolerance = *config.simplify_tolerance;
    working = simplify_shape(working, mode, tolerance, stop, strip_angles);
    if (config.narrow_concavity_cutoff_limit) {
      working = close_narrow_concavities(working, mode, *config.narrow_concavity_cutoff_limit, stop);
      working = simplify_shape(working, mode, tolerance / 10.0f, stop, strip_angles);
    }
  }
  return working;
}

}  // namespace tivver::geometry
