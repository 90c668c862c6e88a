#include "tivver/optimizer/lbf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../../quantify/tests/placement_fixtures.hpp"

namespace tivver::optimizer {
namespace {

using tivver::testing::box_item;
using tivver::testing::continuous;

struct Placed {
  std::uint64_t item_id;
  geometry::DTransformation dt;
  geometry::Rect box;
  friend bool operator==(const Placed& a, const Placed& b) {
    return a.item_id == b.item_id && a.dt == b.dt;
  }
};

// In slot order, which is the order of placement.
std::vector<Placed> placements(const layout::SPProblem& problem) {
  std::vector<Placed> result;
  problem.layout().placed_items().for_each([&](layout::PlacedItemKey, const layout::PlacedItem& p) {
    result.push_back({p.item_id, p.dt, p.shape->bbox()});
  });
  return result;
}

// Starting width as the import sets it: total item area over the height.
layout::SPInstance instance(std::vector<layout::ItemDemand> items, float height = 10,
                            float offset = 0) {
  float area = 0;
  for (const auto& entry : items) area += static_cast<float>(entry.demand) * entry.item.area();
  return tivver::testing::instance(std::move(items),
                                   tivver::testing::strip(height, area / height, offset));
}

layout::SPProblem fill(const layout::SPInstance& instance, std::uint64_t seed) {
  return *lbf_construct(instance, layout::SPProblem(instance), Xoshiro256PlusPlus::from_seed(seed),
                        kLbfSampleConfig);
}

// Two equal squares, a larger one, and one not wanted at all.
layout::SPInstance mixed() {
  return instance({{box_item(0, 2, 2), 1},
                   {box_item(1, 2, 2, continuous()), 3},
                   {box_item(2, 3, 3), 2},
                   {box_item(3, 1, 1), 0}});
}

TEST(LbfConstruct, LargestFirstTiesByIdCopiesInARow) {
  const layout::SPInstance items = mixed();
  const std::vector<std::size_t> order = lbf_item_order(items, {1, 3, 2, 0});
  EXPECT_EQ(order, (std::vector<std::size_t>{2, 2, 0, 1, 1, 1}));

  const layout::SPProblem filled = fill(items, 1);
  std::vector<std::size_t> placed_ids;
  for (const Placed& p : placements(filled)) placed_ids.push_back(p.item_id);
  EXPECT_EQ(placed_ids, order);
  EXPECT_EQ(filled.missing_demand(), (std::vector<std::uint64_t>{0, 0, 0, 0}));
}

TEST(LbfConstruct, FillsFeasiblyAndFitsTheStrip) {
  for (const float offset : {0.0f, 0.25f}) {
    const layout::SPProblem filled = fill(instance({{box_item(0, 2, 2), 5}, {box_item(1, 4, 1), 4}}, 10, offset), 7);
    const std::vector<Placed> placed = placements(filled);
    ASSERT_EQ(placed.size(), 9u);
    float right = 0;
    for (const Placed& p : placed) right = std::max(right, p.box.x_max);
    EXPECT_EQ(filled.strip().width(), right * 1.00001f + offset) << offset;
    // The collision outline is the strip shrunk by the offset.
    const geometry::Rect strip = filled.layout().container().outer_cd->bbox();
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const geometry::Rect& a = placed[i].box;
      EXPECT_TRUE(a.x_min >= strip.x_min && a.y_min >= strip.y_min && a.y_max <= strip.y_max) << i;
      for (std::size_t j = i + 1; j < placed.size(); ++j) {
        const geometry::Rect& b = placed[j].box;
        // Axis-aligned boxes of the unrotated items: their overlap must be empty.
        const bool overlap = a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max &&
                             b.y_min < a.y_max;
        EXPECT_FALSE(overlap) << i << " " << j;
      }
    }
    // Left-bottom: the first (largest) item sits in the lower left corner.
    EXPECT_LT(placed[0].box.x_min - strip.x_min, 0.05f);
    EXPECT_LT(placed[0].box.y_min - strip.y_min, 0.05f);
  }
}

TEST(LbfConstruct, AStopEndsTheFillUnfinishedWithTheCopiesPlaced) {
  const layout::SPInstance items = instance({{box_item(0, 2, 2), 5}, {box_item(1, 4, 1), 4}}, 10);
  int polls = 0;
  const StopCheck after_three = [&polls] { return ++polls > 3; };
  const auto stopped = lbf_construct(items, layout::SPProblem(items), Xoshiro256PlusPlus::from_seed(2),
                                     kLbfSampleConfig, after_three);
  ASSERT_FALSE(stopped);
  // Polled before every placement search and within it; once the stop has fired (the fourth
  // poll) the fill asks once more, after the search it cut short, and ends.
  const std::string prefix = "the first construction did not finish: ";
  ASSERT_TRUE(stopped.error().starts_with(prefix)) << stopped.error();
  EXPECT_TRUE(stopped.error().ends_with(" of 9 item copies placed")) << stopped.error();
  EXPECT_LE(std::stoi(stopped.error().substr(prefix.size())), 3);
  EXPECT_EQ(polls, 5);
}

TEST(LbfConstruct, SameSeedSamePlacements) {
  const layout::SPInstance items = mixed();
  EXPECT_EQ(placements(fill(items, 3)), placements(fill(items, 3)));
  EXPECT_NE(placements(fill(items, 3)), placements(fill(items, 4)));
}

// The widths the strip grows through from its start until it passes the limit.
float runaway_width(float start, float limit) {
  float width = start;
  do {
    width *= 1.2f;
  } while (limit > width);
  return width;
}

TEST(LbfConstructDeathTest, AnItemThatFitsNowhereRunsAway) {
  // 12 x 12 in a strip 10 high: no orientation fits. Starting width 144 / 10; the limit is
  // twice its diameter, the unwanted item's term is 0.
  const layout::SPInstance items = instance({{box_item(0, 12, 12, continuous()), 1},
                                             {box_item(1, 500, 1), 0}});
  const float limit = 2.0f * (1.0f * items.items[0].item.shape_cd->diameter());
  const std::string width = fmt::format("{:.3f}", runaway_width(14.4f, limit));
  EXPECT_EXIT(fill(items, 1), ::testing::ExitedWithCode(101),
              "strip-width is running away \\(>" + width +
                  "\\), item 0 does not seem to fit into the strip");
}

TEST(LbfConstructDeathTest, ItemWithoutSurrogateIsFatal) {
  geometry::SimplePolygon bare = tivver::testing::rectangle(-1, -1, 1, 1);
  const layout::SPInstance items = instance({{tivver::testing::item(0, bare), 1}});
  EXPECT_EXIT(fill(items, 1), ::testing::ExitedWithCode(101), "surrogate not generated");
}

}  // namespace
}  // namespace tivver::optimizer
