/*
 * Turns a JSON benchmark instance into a strip-packing problem with a chosen number of placed
 * items. load_instance converts each item into a centred outline, a simplified collision shape
 * with its surrogate and a set of rotations, then sizes the strip from the area to be placed. fill
 * takes that instance, scans a grid for the first free position of each item in turn, and widens
 * the strip when a scan finds none. Both walk the items round-robin by position in the sorted
 * list, so area estimate, demand and placement agree.
 */
#include "bench_layouts.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "tivver/collision_detection/evaluation.hpp"
#include "tivver/geometry/fail_fast/generate_surrogate.hpp"
#include "tivver/geometry/import_simple_polygon.hpp"
#include "tivver/geometry/modify_shape.hpp"

namespace brennholt::bench {

namespace geometry = tivver::geometry;
namespace layout = tivver::layout;

namespace {

// Radians per degree, so 90 degrees become about 1.5708.
constexpr float kDegree = 0.017453292f;

// Moves the value out of the result, or throws a runtime_error that puts `what` before the error
// text, so import failures end the setup instead of passing on.
template <class T>
T checked(std::expected<T, std::string> value, const std::string& what) {
  if (!value) throw std::runtime_error(what + ": " + value.error());
  return std::move(*value);
}

// Area-weighted centroid from the cross products of neighbouring points. For the square (0,0),
// (2,0), (2,2), (0,2) the x sum is 24 and the area 4, so x = 24 / (6 * 4) = 1. The cross products
// are positive for counter-clockwise points, so the sign of area() must match the winding.
geometry::Point centroid(const geometry::SimplePolygon& polygon) {
  const auto& p = polygon.points();
  float x = 0;
  float y = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const geometry::Point a = p[i];
    const geometry::Point b = p[(i + 1) % p.size()];
    const float cross = a.x * b.y - b.x * a.y;
    x += (a.x + b.x) * cross;
    y += (a.y + b.y) * cross;
  }
  return {x / (6 * polygon.area()), y / (6 * polygon.area())};
}

layout::Item import_item(const nlohmann::json& item) {
  std::vector<geometry::Point> points;
  for (const auto& xy : item.at("shape").at("data")) {
    points.push_back({xy.at(0).get<float>(), xy.at(1).get<float>()});
  }
  geometry::SimplePolygon shape = checked(geometry::import_simple_polygon(points), "item");
  const geometry::Point c = centroid(shape);
  // Moves the centroid to the origin without turning, so later rotations turn the item about its
  // centroid.
  const geometry::DTransformation pre{0, {-c.x, -c.y}};
  geometry::ShapeModifyConfig modify;
  modify.simplify_tolerance = 0.001f;
  modify.narrow_concavity_cutoff_limit = geometry::NarrowConcavityCutoff{0.01f, 0.01f};
  geometry::SimplePolygon shape_cd = checked(
      geometry::modify_shape(shape, modify, pre, geometry::ShapeModifyMode::inflate), "modify");
  // The surrogate is derived from the modified outline, so it has to come after modify_shape and
  // before the shape becomes const below.
  shape_cd.set_surrogate(checked(
      geometry::generate_surrogate(shape_cd, tivver::kDefaultSPSurrogateConfig), "surrogate"));

  layout::Item result;
  result.id = item.at("id").get<std::uint64_t>();
  // The original outline is moved away only here, after the centroid and the collision shape have
  // been taken from it.
  result.shape_orig = std::make_shared<const layout::InputShape>(
      layout::InputShape{std::move(shape), pre, geometry::ShapeModifyMode::inflate, modify});
  result.shape_cd = std::make_shared<const geometry::SimplePolygon>(std::move(shape_cd));
  result.surrogate_config = tivver::kDefaultSPSurrogateConfig;
  const auto& orientations = item.at("allowed_orientations");
  // Null means free rotation and leaves the angle list empty, which later code reads as "any
  // angle". An empty list in the file is different: it gets the single angle 0, so the item stays
  // unrotated.
  if (orientations.is_null()) {
    result.allowed_orientations.kind = layout::AllowedOrientations::Kind::continuous;
  } else {
    result.allowed_orientations.kind = layout::AllowedOrientations::Kind::discrete;
    for (const auto& degrees : orientations) {
      result.allowed_orientations.angles.push_back(degrees.get<float>() * kDegree);
    }
    if (result.allowed_orientations.angles.empty()) result.allowed_orientations.angles.push_back(0);
  }
  return result;
}

}  // namespace

layout::SPInstance load_instance(const std::string& name, std::size_t placed) {
  std::ifstream file(std::string(TIVVER_BENCH_DATA_DIR) + "/" + name + ".json");
  if (!file) throw std::runtime_error("benchmark instance not found: " + name);
  const nlohmann::json document = nlohmann::json::parse(file);
  const auto& items = document.at("items");
  const float height = document.at("strip_height").get<float>();
  // Cycling needs at most placed / items + 1 copies of an item: 50 placed of 8 items need 7, and
  // this gives 8.
  const std::uint64_t copies = placed / items.size() + 2;

  std::vector<layout::ItemDemand> demands;
  for (const auto& item : items) demands.push_back({import_item(item), copies});
  // fill() uses list positions as item ids, so the sorted ids are expected to run from 0 without
  // gaps.
  std::sort(demands.begin(), demands.end(),
            [](const auto& a, const auto& b) { return a.item.id < b.item.id; });
  // Wide enough for a first-fit of the copies to be placed at a modest density; fill() widens
  // it when that is not enough and then trims it to the placed items.
  float area = 0;
  for (std::size_t n = 0; n < placed; ++n) area += demands[n % demands.size()].item.area();
  // Dividing by 0.5 gives twice the needed width: area 100 at height 10 starts with width 20.
  layout::Strip strip = checked(
      layout::Strip::try_new(tivver::kDefaultCDEConfig, height, area / height / 0.5f, {}), "strip");
  return {std::move(demands), std::move(strip)};
}

FilledProblem fill(const layout::SPInstance& instance, std::size_t placed, std::size_t spare) {
  FilledProblem result{layout::SPProblem(instance), 0, {}, {}};
  const float height = instance.strip.height();
  const float step = height / 48;
  std::vector<geometry::SimplePolygon> working;
  // One scratch polygon per item type, handed to each placement test so that the shared collision
  // shape stays unchanged.
  for (const auto& entry : instance.items) working.push_back(*entry.item.shape_cd);

  for (std::size_t n = 0; n < placed + spare; ++n) {
    const std::uint64_t id = n % instance.items.size();
    const layout::Item& item = instance.items[id].item;
    const auto& angles = item.allowed_orientations.angles;
    // Steps through the allowed angles with n; an item with free rotation is placed at 0.
    const float rotation = angles.empty() ? 0.0f : angles[n % angles.size()];
    std::optional<geometry::DTransformation> found;
    while (!found) {
      // Columns run from left to right and each from y = 0 upwards, so the first hit is the
      // leftmost grid position, and the lowest one there.
      for (float x = 0; !found && x < result.problem.strip().width(); x += step) {
        for (float y = 0; y <= height; y += step) {
          const geometry::DTransformation dt{rotation, {x, y}};
          if (tivver::collision_detection::evaluate_placement(result.problem.layout().cde(),
                                                              *item.shape_cd, working[id], dt)) {
            found = dt;
            break;
          }
        }
      }
      // A full scan without a hit widens the strip by a quarter, for instance from 100 to 125, and
      // the scan starts again at x = 0.
      if (!found) result.problem.change_strip_width(result.problem.strip().width() * 1.25f);
    }
    // Spares are tested against the placed items but never placed, so they do not block one
    // another and may overlap.
    if (n >= placed) {
      result.spare.push_back({id, *found});
      continue;
    }
    result.keys.push_back(result.problem.place_item(id, *found));
    // Relies on the scratch polygon still being in the pose of the last test, which is the
    // successful one because the scan stops there.
    result.used_width = std::max(result.used_width, working[id].bbox().x_max);
  }
  // The optimiser works at about the width the items need.
  result.problem.change_strip_width(result.used_width);
  return result;
}

}  // namespace brennholt::bench
