/*
 * Checks the order in which items are taken for placing and how a worker number picks that order.
 * Item keys are built from a request, then sorted into positions by a fixed measure or by a seeded
 * random weight on the area. The tests take the sort alone first, then the choice by worker and
 * objective, then the two together. A last test covers the right edge of run rows.
 */
#include "nesting/raster/item_orders.hpp"

#include <gtest/gtest.h>

#include "nesting/raster/tests/fresh_fixtures.hpp"

namespace brennholt::raster {
namespace {

using testing::block;
using testing::fresh::Objective;
using testing::fresh::Request;
using Positions = std::vector<std::size_t>;

// Items of the given areas and (single-variant) sizes.
Request items_of(const std::vector<std::tuple<double, std::size_t, std::size_t>>& items, std::uint64_t worker = 0) {
  Request request = testing::sheet_request(100, 100, worker);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto [area, w, h] = items[i];
    request.items.push_back(testing::item_of(i, area, {block(w, h)}, 0));
  }
  return request;
}

TEST(ItemOrders, FixedOrdersAreStable) {
  // Items 0 and 2 are alike and keep their positions throughout. Items 1 and 3 share area 7, yet 3
  // leads in the area order and trails in the ascending one, so position alone does not settle
  // that tie.
  const auto keys = item_keys(items_of({{5, 2, 9}, {7, 3, 1}, {5, 2, 9}, {7, 4, 2}, {1, 9, 1}}));
  struct Case {
    ItemOrder order;
    Positions expected;
  };
  const Case cases[] = {
      {ItemOrder::area, {3, 1, 0, 2, 4}},  {ItemOrder::ascending_area, {4, 0, 2, 1, 3}},
      {ItemOrder::width, {4, 3, 1, 0, 2}}, {ItemOrder::height, {0, 2, 3, 1, 4}},
      {ItemOrder::box, {0, 2, 4, 3, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sorted_item_positions(keys, c.order, 1), c.expected) << static_cast<int>(c.order);
  EXPECT_TRUE(sorted_item_positions({}, ItemOrder::randomized_wide, 3).empty());
}

TEST(ItemOrders, BoxTakesWidthAndHeightFromDifferentVariants) {
  Request request = testing::sheet_request(100, 100);
  request.items.push_back(testing::item_of(0, 1, {block(10, 1), block(1, 10)}, 0));
  request.items.push_back(testing::item_of(1, 1, {block(5, 5)}, 0));
  // The largest width and the largest height are multiplied, 10 × 10 = 100, though each variant
  // covers just 10 pixels. That puts the item ahead of the 5 × 5 one with 25.
  EXPECT_EQ(item_keys(request)[0].box(), 100);
  EXPECT_EQ(sorted_item_positions(item_keys(request), ItemOrder::box, 1), (Positions{0, 1}));
}

TEST(ItemOrders, WorkersChooseTheirOrders) {
  EXPECT_EQ(fresh_worker_order(0, Objective::compact), ItemOrder::area);
  for (const Objective objective : {Objective::left, Objective::down, Objective::area})
    EXPECT_EQ(fresh_worker_order(0, objective), ItemOrder::ascending_area);
  const ItemOrder by_remainder[] = {ItemOrder::randomized_wide,  ItemOrder::width,
                                    ItemOrder::height,           ItemOrder::box,
                                    ItemOrder::randomized_light, ItemOrder::randomized_wide};
  // Worker 0 is left out because its order depends on the objective, so entry 0 is first used by
  // worker 6. The loop ends at 63 because the request check refuses 64.
  for (std::uint64_t worker = 1; worker <= 63; ++worker)
    EXPECT_EQ(fresh_worker_order(worker, Objective::compact), by_remainder[worker % 6]) << worker;

  Request request = items_of({{5, 1, 1}, {1, 1, 1}, {9, 1, 1}}, 0);
  EXPECT_EQ(fresh_item_order(request), (Positions{2, 0, 1}));  // compact: largest first
  request.objective = Objective::left;
  EXPECT_EQ(fresh_item_order(request), (Positions{1, 0, 2}));  // smallest first
}

TEST(ItemOrders, RandomisedOrdersFollowTheSeed) {
  std::vector<std::tuple<double, std::size_t, std::size_t>> sizes;
  // Equal sizes and areas from 10 to 16 leave the area and the random draw to decide. Forty items
  // make it unlikely that two seeds give the same order by chance.
  for (int i = 0; i < 40; ++i) sizes.emplace_back(10.0 + (i % 7), 1, 1);
  const auto keys = item_keys(items_of(sizes));
  // Seed 0 gives the same order as seed 1.
  EXPECT_EQ(sorted_item_positions(keys, ItemOrder::randomized_wide, 0),
            sorted_item_positions(keys, ItemOrder::randomized_wide, 1));
  EXPECT_NE(sorted_item_positions(keys, ItemOrder::randomized_wide, 1),
            sorted_item_positions(keys, ItemOrder::randomized_wide, 2));
  // Both sides use seed 1, so the difference comes from the kind of order alone.
  EXPECT_NE(sorted_item_positions(keys, ItemOrder::randomized_light, 1),
            sorted_item_positions(keys, ItemOrder::randomized_wide, 1));

  // The first draws from seed 1 are 270369 and 67634689 (over 2^32): keys 0.6400… and 0.6513… times
  // the area with spread 0.72, so of two equal areas the second comes first.
  const auto pair = item_keys(items_of({{10, 1, 1}, {10, 1, 1}}));
  // The factor is 0.64 + 0.72 × draw, so the keys are about 6.400 and 6.513, and the larger goes
  // first.
  EXPECT_EQ(sorted_item_positions(pair, ItemOrder::randomized_wide, 1), (Positions{1, 0}));

  Request six = items_of(sizes, 6);
  six.seed = 99;
  // Worker 6 leads to the wide order, and the seed has to come from the request itself.
  EXPECT_EQ(fresh_item_order(six), sorted_item_positions(item_keys(six), ItemOrder::randomized_wide, 99));
}

TEST(ItemOrders, RightEdgeOfRows) {
  // Run ends are inclusive and the edge is not, so 499 gives 500. Without runs, the second
  // argument comes back.
  EXPECT_EQ(rows_right_edge(models::RunRows{{{-5, 3}}, {}, {{7, 499}}}, 0), 500);
  EXPECT_EQ(rows_right_edge(models::RunRows{}, 12), 12);
}

}  // namespace
}  // namespace brennholt::raster
