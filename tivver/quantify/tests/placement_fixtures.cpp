/*
 * Builds the shapes, items and strips that the placement tests share, from plain polygons up to
 * whole instances. Each step that can fail returns a result, which is checked here and ends the
 * program on an error, so tests receive finished objects and need no error handling. Shapes are
 * passed by value and moved along from one builder to the next.
 */
#include "placement_fixtures.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "tivver/geometry/fail_fast/generate_surrogate.hpp"

namespace tivver::testing {

namespace {

// Never returns, which is what lets callers dereference their result straight after the check.
[[noreturn]] void bad_fixture(const std::string& error) {
  std::cerr << "bad fixture: " << error << '\n';
  std::abort();
}

}  // namespace

geometry::SimplePolygon polygon(std::vector<geometry::Point> points) {
  auto built = geometry::SimplePolygon::try_new(std::move(points));
  if (!built) bad_fixture(built.error());
  return std::move(*built);
}

geometry::SimplePolygon rectangle(float x_min, float y_min, float x_max, float y_max) {
  return polygon({{x_min, y_min}, {x_max, y_min}, {x_max, y_max}, {x_min, y_max}});
}

geometry::SimplePolygon with_surrogate(geometry::SimplePolygon shape) {
  // Generated from the shape while it is still without this surrogate, then attached to that same
  // shape.
  auto surrogate = geometry::generate_surrogate(shape, kDefaultSPSurrogateConfig);
  if (!surrogate) bad_fixture(surrogate.error());
  shape.set_surrogate(std::move(*surrogate));
  return shape;
}

geometry::SimplePolygon with_poles(geometry::SimplePolygon shape,
                                   std::vector<geometry::Circle> poles) {
  geometry::SPSurrogate surrogate;
  // The count must be read before the next line moves the vector away.
  surrogate.fail_fast_pole_count = poles.size();
  surrogate.poles = std::move(poles);
  // The shape's own area equals its hull's only when the shape is convex, as a rectangle is.
  surrogate.convex_hull_area = shape.area();
  surrogate.config = kDefaultSPSurrogateConfig;
  shape.set_surrogate(std::move(surrogate));
  return shape;
}

layout::Item item(std::uint64_t id, geometry::SimplePolygon shape_cd,
                  layout::AllowedOrientations orientations) {
  // The original outline is a copy without the surrogate, while the collision shape keeps its own.
  // The copy has to be made before shape_cd is moved from below.
  geometry::SimplePolygon outline = shape_cd;
  outline.remove_surrogate();
  layout::Item result;
  result.id = id;
  result.shape_orig = std::make_shared<const layout::InputShape>(
      layout::InputShape{std::move(outline), {}, geometry::ShapeModifyMode::inflate, {}});
  result.shape_cd = std::make_shared<const geometry::SimplePolygon>(std::move(shape_cd));
  result.allowed_orientations = std::move(orientations);
  result.surrogate_config = kDefaultSPSurrogateConfig;
  return result;
}

layout::Item box_item(std::uint64_t id, float width, float height,
                      layout::AllowedOrientations orientations) {
  // Centring on the origin makes a placement's translation the centre of the placed box.
  return item(id, with_surrogate(rectangle(-width / 2, -height / 2, width / 2, height / 2)),
              std::move(orientations));
}

layout::AllowedOrientations continuous() {
  return {layout::AllowedOrientations::Kind::continuous, {}};
}

layout::AllowedOrientations angles(std::initializer_list<float> radians) {
  return {layout::AllowedOrientations::Kind::discrete, radians};
}

layout::Strip strip(float height, float width, float offset) {
  geometry::ShapeModifyConfig modify;
  // Zero leaves the config's default untouched instead of setting an offset of 0.
  if (offset != 0.0f) modify.offset = offset;
  auto built = layout::Strip::try_new(kDefaultCDEConfig, height, width, modify);
  if (!built) bad_fixture(built.error());
  return std::move(*built);
}

layout::SPInstance instance(std::vector<layout::ItemDemand> items, layout::Strip strip) {
  return {std::move(items), std::move(strip)};
}

}  // namespace tivver::testing
