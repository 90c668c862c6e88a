#include "tivver/io/placement_margin.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "io_fixtures.hpp"

namespace tivver {
namespace {

using testing::ext_instance;
using testing::imported;
using testing::rectangle_item;

float units_in_last_place(float value) {
  return std::nextafter(value, std::numeric_limits<float>::infinity()) - value;
}

// The margin is 4 float steps of the layout's reach: the height, or the width at which the
// boxes fill the strip plus the largest item's diagonal; none where the strip cannot be built.
TEST(PlacementMargin, FollowsTheFloatStepOfTheLayoutsReach) {
  struct Case {
    const char* name;
    ExtSPInstance instance;
    float reach;  // 0: no margin
  };
  const Case cases[] = {
      {"the height reaches furthest", ext_instance({rectangle_item(0, 4, 2)}, 10.0f), 10.0f},
      {"5,000 copies reach 8,000 along the strip",
       ext_instance({rectangle_item(0, 80, 80, 5000)}, 4000.0f),
       8000.0f + std::hypot(80.0f, 80.0f)},
      {"zero height", ext_instance({rectangle_item(0, 4, 2)}, 0.0f), 0.0f},
      {"a strip too thin for its items (the import refuses it)",
       ext_instance({rectangle_item(0, 12, 8, 2), rectangle_item(1, 40, 30)}, 1e-9f), 0.0f},
      {"infinite height",
       ext_instance({rectangle_item(0, 4, 2)}, std::numeric_limits<float>::infinity()), 0.0f},
  };
  for (const Case& c : cases) {
    const float expected = c.reach > 0.0f ? kPlacementMarginUlps * units_in_last_place(c.reach) : 0.0f;
    EXPECT_FLOAT_EQ(placement_margin(c.instance), expected) << c.name;
  }
}

// The import grows every item by the margin; the density still counts the outline as given.
TEST(PlacementMargin, TheImportGrowsEachItemByIt) {
  const ExtSPInstance instance = ext_instance({rectangle_item(0, 80, 80, 5000)}, 4000.0f);
  const float margin = placement_margin(instance);
  ASSERT_GT(margin, 0.0f);
  const layout::SPInstance result = imported(instance);
  const layout::Item& item = result.items[0].item;
  EXPECT_NEAR(item.shape_cd->bbox().x_min, -40.0f - margin, margin / 8);
  EXPECT_NEAR(item.shape_cd->bbox().y_max, 40.0f + margin, margin / 8);
  EXPECT_EQ(item.area(), 6400.0f);
}

}  // namespace
}  // namespace tivver
