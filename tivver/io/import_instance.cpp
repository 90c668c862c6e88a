/*
 * Turns the items of an instance document into engine items and builds the strip they start on.
 * import_instance() bounds the number of copies, converts the items on several threads through
 * import_item(), then orders, filters and checks them before it bounds the vertices and sizes the
 * strip. import_item() works in a fixed order: outline, centroid shift, orientations, modified
 * shape, surrogate. Failures come back as text, and the caller's stop check is handed down to the
 * slow steps and asked again after them.
 */
#include "tivver/io/import_instance.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include "tivver/geometry/fail_fast/generate_surrogate.hpp"
#include "tivver/geometry/float_text.hpp"
#include "tivver/geometry/import_simple_polygon.hpp"
#include "tivver/geometry/modify_shape.hpp"
#include "tivver/geometry/rect.hpp"
#include "tivver/io/angle_units.hpp"
#include "tivver/io/placement_precision.hpp"
#include "tivver/io/start_strip.hpp"
#include "tivver/sample/uniform_sampler.hpp"

namespace tivver {

namespace {

using geometry::Point;
using geometry::SimplePolygon;

std::vector<Point> to_points(const std::vector<ExtPoint>& points) {
  std::vector<Point> result;
  result.reserve(points.size());
  for (const ExtPoint& p : points) result.push_back({p.x, p.y});
  return result;
}

// Reduces each supported variant to one simple polygon. The stop check goes only to the point-list
// imports; a rectangle is built directly from its four corners.
std::expected<SimplePolygon, std::string> import_shape(const ExtShape& shape, const StopCheck& stop) {
  if (const auto* rectangle = std::get_if<ExtRectangle>(&shape)) {
    const float x_max = rectangle->x_min + rectangle->width;
    const float y_max = rectangle->y_min + rectangle->height;
    auto rect = geometry::Rect::try_new(rectangle->x_min, rectangle->y_min, x_max, y_max);
    if (!rect) return std::unexpected(std::move(rect.error()));
    // A bound beyond the single-precision range (read as infinity) gives a rectangle without
    // a computable area, which the polygon construction cannot take.
    if (!std::isfinite(rect->x_min) || !std::isfinite(rect->x_max) ||
        !std::isfinite(rect->y_min) || !std::isfinite(rect->y_max)) {
      return std::unexpected(fmt::format("invalid rectangle, x_min: {}, x_max: {}, y_min: {}, y_max: {}",
                                         geometry::float_text(rect->x_min), geometry::float_text(rect->x_max),
                                         geometry::float_text(rect->y_min), geometry::float_text(rect->y_max)));
    }
    // The corners run counter-clockwise with y pointing up, starting at the minimum corner.
    return SimplePolygon::try_new({{rect->x_min, rect->y_min},
                                   {rect->x_max, rect->y_min},
                                   {rect->x_max, rect->y_max},
                                   {rect->x_min, rect->y_max}});
  }
  if (const auto* simple = std::get_if<ExtSimplePolygon>(&shape)) {
    return geometry::import_simple_polygon(to_points(simple->points), stop);
  }
  if (const auto* polygon = std::get_if<ExtPolygon>(&shape)) {
    spdlog::warn("No native support for polygons yet, ignoring the holes");
    // Only the outer ring is passed on, so the space inside a hole counts as part of the item.
    return geometry::import_simple_polygon(to_points(polygon->outer), stop);
  }
  return std::unexpected(std::string("No support for multipolygons yet"));
}

// The area centroid from the signed cross products of the edges, summed from vertex 0 in
// single precision over the area the polygon recorded.
Point centroid(const SimplePolygon& polygon) {
  const auto& points = polygon.points();
  const std::size_t n = points.size();
  float sum_x = 0.0f;
  float sum_y = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = points[i];
    // The last vertex is joined to vertex 0, so the ring must not need a repeated closing point.
    const Point b = points[i + 1 == n ? 0 : i + 1];
    const float cross = a.x * b.y - b.x * a.y;
    sum_x += (a.x + b.x) * cross;
    sum_y += (a.y + b.y) * cross;
  }
  // For the unit square at the origin sum_x is 3 and the area 1, which gives 3 / 6 = 0.5. The sums
  // take their sign from the winding, so area() must carry the same sign for the quotient to be
  // right.
  const float six_area = 6.0f * polygon.area();
  return {sum_x / six_area, sum_y / six_area};
}

// An absent list means any rotation, while an empty list means none; the two must not be merged.
std::expected<layout::AllowedOrientations, std::string> import_orientations(const ExtItem& item) {
  using Kind = layout::AllowedOrientations::Kind;
  if (!item.allowed_orientations) return layout::AllowedOrientations{Kind::continuous, {}};
  const std::vector<float>& degrees = *item.allowed_orientations;
  // Only a lone 0 counts as fixed. A list such as [0, 180] stays discrete and keeps its 0 as one
  // of the angles, and [360] is discrete too.
  if (degrees.empty() || (degrees.size() == 1 && degrees[0] == 0.0f)) {
    return layout::AllowedOrientations{Kind::fixed, {}};
  }
  layout::AllowedOrientations result{Kind::discrete, {}};
  result.angles.reserve(degrees.size());
  for (const float angle : degrees) {
    const float radians = angle * kRadiansPerDegree;
    // A number beyond the single-precision range narrows to infinity on reading; no rotation
    // can be built from it.
    if (!std::isfinite(radians)) {
      return std::unexpected(fmt::format("item {}: allowed orientation {} is not finite", item.id,
                                         geometry::float_text(angle)));
    }
    result.angles.push_back(radians);
  }
  return result;
}

geometry::ShapeModifyConfig item_modify_config(const ImportSettings& settings) {
  geometry::ShapeModifyConfig config;
  config.simplify_tolerance = settings.poly_simplification_tolerance;
  config.offset = settings.shape_offset;
  // The maximum area is passed on only together with a cutoff; without one it has no effect and
  // the config keeps its default limit.
  if (settings.narrow_concavity_cutoff) {
    config.narrow_concavity_cutoff_limit =
        geometry::NarrowConcavityCutoff{*settings.narrow_concavity_cutoff,
                                        settings.narrow_concavity_max_area};
  }
  return config;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Compares against the room left above b, because a + b could wrap before it was tested.
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // The division finds an overflow before it happens; the test for zero keeps it from dividing by
  // zero.
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

// Refused before any shape work: the copies alone can exhaust memory.
std::expected<void, std::string> check_copy_count(const ExtSPInstance& instance) {
  std::uint64_t copies = 0;
  // Saturation keeps the sum comparable with the limit: two demands of 2^63 would otherwise wrap
  // to 0 and pass.
  for (const ExtItem& item : instance.items) copies = saturating_add(copies, item.demand);
  if (copies > kMaxItemCopies) {
    return std::unexpected(fmt::format(
        "the instance asks for {} item copies, more than the {} the engine can place", copies,
        kMaxItemCopies));
  }
  return {};
}

// Counted on the internal shapes, which every placed copy carries.
std::expected<void, std::string> check_vertex_count(const std::vector<layout::ItemDemand>& items) {
  std::uint64_t vertices = 0;
  for (const layout::ItemDemand& entry : items) {
    // Each item adds its demand times its vertices: 3 copies of a 10-vertex shape and 2 of a
    // 4-vertex shape make 38.
    vertices = saturating_add(vertices,
                              saturating_mul(entry.demand, entry.item.shape_cd->vertex_count()));
  }
  if (vertices > kMaxPlacedVertices) {
    return std::unexpected(fmt::format(
        "the instance's item copies hold {} vertices, more than the {} the engine can place",
        vertices, kMaxPlacedVertices));
  }
  return {};
}

// Converts every item on a pool of threads, keeping the document order. The first error
// recorded stops the threads from taking further items.
std::expected<std::vector<layout::ItemDemand>, std::string> import_items(
    const std::vector<ExtItem>& items, const ImportSettings& settings, const StopCheck& stop) {
  // One slot per document index. A slot is written only by the thread that claimed its index, so
  // the slots need no lock, and the order in which threads finish does not matter.
  std::vector<std::optional<layout::ItemDemand>> results(items.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex first_error_lock;
  std::optional<std::string> first_error;

  const auto work = [&] {
    for (;;) {
      // Checked before an index is claimed, so conversions already running in other threads still
      // finish. If several items are bad, which error is reported depends on timing and not on
      // document order.
      if (failed.load(std::memory_order_relaxed)) return;
      // The atomic increment hands each index out once. Relaxed order is enough because the
      // results are read only after the threads have joined.
      const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= items.size()) return;
      auto imported = import_item(items[index], settings, stop);
      if (!imported) {
        // Two threads can fail at the same moment; the lock lets one of them store its text and
        // makes the other leave it alone.
        const std::lock_guard lock(first_error_lock);
        if (!first_error) first_error = std::move(imported.error());
        failed.store(true, std::memory_order_relaxed);
        return;
      }
      results[index] = std::move(*imported);
    }
  };

  const std::size_t threads =
      std::min<std::size_t>(items.size(), std::max(1u, std::thread::hardware_concurrency()));
  if (threads <= 1) {
    work();
  } else {
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
  }  // the pool joins here

  if (first_error) return std::unexpected(std::move(*first_error));
  std::vector<layout::ItemDemand> converted;
  converted.reserve(results.size());
  // With no error recorded, each index was claimed and its slot filled, so the dereference finds a
  // value.
  for (auto& result : results) converted.push_back(std::move(*result));
  return converted;
}

std::string ids_text(const std::vector<layout::ItemDemand>& items) {
  std::vector<std::uint64_t> ids;
  ids.reserve(items.size());
  for (const layout::ItemDemand& entry : items) ids.push_back(entry.item.id);
  return fmt::format("[{}]", fmt::join(ids, ", "));
}

}  // namespace

std::expected<layout::ItemDemand, std::string> import_item(const ExtItem& item,
                                                           const ImportSettings& settings,
                                                           const StopCheck& stop) {
  // The text is picked at run time, so fmt cannot check it while compiling; a text passed here may
  // use only the item's id as its argument.
  const auto stopped = [&](const char* text) {
    return std::unexpected(fmt::format(fmt::runtime(text), item.id));
  };
  if (stop_requested(stop)) return stopped(kImportStoppedText);
  auto shape = import_shape(item.shape, stop);
  // Asked before the shape's own error is looked at, so that an import cut short is reported as
  // stopped and not by an error that the interruption may have caused. The later steps keep the
  // same order.
  if (stop_requested(stop)) return stopped(kImportStoppedText);
  if (!shape) return std::unexpected(std::move(shape.error()));

  const Point c = centroid(*shape);
  const float tx = -c.x;
  const float ty = -c.y;
  // A polygon with zero area can make the centroid 0 / 0; this ends the import before a
  // transformation is built from it.
  if (std::isnan(tx)) return std::unexpected(std::string("translation.0 is NaN"));
  if (std::isnan(ty)) return std::unexpected(std::string("translation.1 is NaN"));
  // Moves the centroid to the origin without rotating, so rotations in a later placement turn the
  // item about its centroid. The export composes this transform back in.
  const auto pre_transform = geometry::DTransformation::create(0.0f, {tx, ty});

  auto orientations = import_orientations(item);
  if (!orientations) return std::unexpected(std::move(orientations.error()));

  // Must come before the narrowing to 8 bits further down, where a quality of 256 would turn into
  // 0.
  if (item.min_quality && *item.min_quality > kHighestQuality) {
    return std::unexpected(fmt::format("item {}: min_quality {} is above the highest quality {}",
                                       item.id, *item.min_quality, kHighestQuality));
  }

  // The outline is moved in here, so `shape` must not be used afterwards. The input shape is kept
  // beside its transform and modify settings, and the internal shape is derived from exactly these
  // stored values.
  auto input_shape = std::make_shared<layout::InputShape>(
      layout::InputShape{std::move(*shape), pre_transform, geometry::ShapeModifyMode::inflate,
                         item_modify_config(settings)});
  // The strip's height is checked under the rotations the first placement tries
  // (start_strip.hpp): under those the internal shape takes no more room than the item needs.
  const std::vector<float> strip_angles = sample::sample_angles(*orientations);
  auto internal = geometry::modify_shape(input_shape->shape, input_shape->modify_config,
                                         input_shape->pre_transform, input_shape->mode, stop, strip_angles);
  if (stop_requested(stop)) return stopped(kSimplificationStoppedText);
  if (!internal) return std::unexpected(std::move(internal.error()));
  // Built from the modified shape, not from the input outline, so it has to follow modify_shape().
  auto surrogate = geometry::generate_surrogate(*internal, settings.cde.surrogate_config, stop);
  if (stop_requested(stop)) return stopped(kSurrogateStoppedText);
  if (!surrogate) return std::unexpected(std::move(surrogate.error()));
  // Attached while the polygon can still be changed; shape_cd then shares it as const.
  internal->set_surrogate(std::move(*surrogate));

  layout::Item result;
  result.id = item.id;
  result.shape_orig = std::move(input_shape);
  result.shape_cd = std::make_shared<const SimplePolygon>(std::move(*internal));
  result.allowed_orientations = std::move(*orientations);
  if (item.min_quality) result.min_quality = static_cast<std::uint8_t>(*item.min_quality);
  result.surrogate_config = settings.cde.surrogate_config;
  return layout::ItemDemand{std::move(result), item.demand};
}

std::expected<layout::SPInstance, std::string> import_instance(const ExtSPInstance& instance,
                                                               const ImportSettings& settings,
                                                               const StopCheck& stop) {
  if (auto copies = check_copy_count(instance); !copies) {
    return std::unexpected(std::move(copies.error()));
  }
  auto converted = import_items(instance.items, settings, stop);
  if (!converted) return std::unexpected(std::move(converted.error()));
  std::vector<layout::ItemDemand> items = std::move(*converted);

  // Sorting lets the documents list items in any order. Items with equal ids keep their document
  // order.
  std::stable_sort(items.begin(), items.end(),
                   [](const layout::ItemDemand& a, const layout::ItemDemand& b) {
                     return a.item.id < b.item.id;
                   });
  // Items without demand are dropped after conversion, so a faulty shape in one of them still
  // fails the import. They are also gone before the ids are checked: with ids 0, 1, 2 and no
  // demand for 1, the remaining 0 and 2 are refused, whereas dropping 2 leaves a valid list.
  std::erase_if(items, [](const layout::ItemDemand& entry) { return entry.demand == 0; });
  for (std::size_t i = 0; i < items.size(); ++i) {
    // After sorting, an item's id must equal its index. This one comparison catches gaps, a start
    // other than 0 and duplicates: ids 0, 0 fail at index 1.
    if (items[i].item.id != i) {
      return std::unexpected(
          "All items should have consecutive IDs starting from 0. IDs: " + ids_text(items));
    }
  }
  // An empty list passes the loop above untouched, so it needs its own test, both for a document
  // without items and for one whose demands are all 0.
  if (items.empty()) {
    return std::unexpected(
        std::string("ExtSPInstance must have at least one item with positive demand"));
  }
  if (auto vertices = check_vertex_count(items); !vertices) {
    return std::unexpected(std::move(vertices.error()));
  }

  float total_area = 0.0f;
  for (const layout::ItemDemand& entry : items) {
    // Weighted by demand, so 4 copies of an item with area 2.5 add 10; at a strip height of 5 they
    // alone would give a width of 2.
    total_area += static_cast<float>(entry.demand) * entry.item.area();
  }
  // The width at which the items' area would fill the strip completely. The strip checks its
  // height first, so a height that is not positive is reported as such.
  const float width = total_area / instance.strip_height;
  geometry::ShapeModifyConfig strip_modify;
  // The strip takes over only the offset; the simplification tolerance and the concavity cutoff
  // set for items are left at their defaults.
  strip_modify.offset = settings.shape_offset;
  auto strip = layout::Strip::try_new(settings.cde, instance.strip_height, width, strip_modify);
  if (!strip) return std::unexpected(std::move(strip.error()));
  // The precision test reads the document's instance, not the converted items. The strip it
  // returns is the one the instance keeps, and the items must not be moved away before this call.
  auto start = start_strip(*strip, items, placements_are_precise(instance));
  if (!start) return std::unexpected(std::move(start.error()));
  return layout::SPInstance{std::move(items), std::move(*start)};
}

}  // namespace tivver
