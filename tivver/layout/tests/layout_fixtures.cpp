/*
 * Builds shapes, items, strips and instances for tests, and aborts with a message on standard
 * error when one cannot be built, so no test runs on a half-made fixture. An instance is put
 * together from the other builders.
 */
#include "layout_fixtures.hpp"

#include <cstdlib>
#include <iostream>

#include "tivver/geometry/fail_fast/generate_surrogate.hpp"

namespace tivver::layout::testing {

namespace {

[[noreturn]] void bad_fixture(const std::string& error) {
  std::cerr << "bad fixture: " << error << '\n';
  std::abort();
}

}  // namespace

geometry::SimplePolygon rectangle(float x_min, float y_min, float x_max, float y_max) {
  auto built = geometry::SimplePolygon::try_new(
      {{x_min, y_min}, {x_max, y_min}, {x_max, y_max}, {x_min, y_max}});
  if (!built) bad_fixture(built.error());
  return std::move(*built);
}

Item square_item(std::uint64_t id, float side) {
  const float h = side / 2;
  geometry::SimplePolygon shape = rectangle(-h, -h, h, h);
  auto surrogate = geometry::generate_surrogate(shape, kDefaultSPSurrogateConfig);
  if (!surrogate) bad_fixture(surrogate.error());
  // The surrogate goes on a copy, which leaves the original shape without one. The copy must be
  // taken before `shape` is moved into the InputShape below.
  geometry::SimplePolygon shape_cd = shape;
  shape_cd.set_surrogate(std::move(*surrogate));
  Item item;
  item.id = id;
  item.shape_orig = std::make_shared<const InputShape>(InputShape{std::move(shape), {}, {}, {}});
  item.shape_cd = std::make_shared<const geometry::SimplePolygon>(std::move(shape_cd));
  item.surrogate_config = kDefaultSPSurrogateConfig;
  return item;
}

Strip strip(float height, float width, geometry::ShapeModifyConfig modify) {
  auto built = Strip::try_new(kDefaultCDEConfig, height, width, modify);
  if (!built) bad_fixture(built.error());
  return std::move(*built);
}

SPInstance instance(const std::vector<std::uint64_t>& demands) {
  SPInstance result{{}, strip(10, 20)};
  for (std::size_t i = 0; i < demands.size(); ++i) {
    // The id is the position in the list and the side is i + 2, so demands {2, 1} give item 0 an
    // area of 4 and item 1 an area of 9.
    result.items.push_back({square_item(i, static_cast<float>(i + 2)), demands[i]});
  }
  return result;
}

}  // namespace tivver::layout::testing
