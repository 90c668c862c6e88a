/*
 * Pins the sort orders of the placement search with small inputs whose results can be worked out
 * by hand. Item, hole and pair orders are lists of positions into the input, while placements and
 * plans are sorted in place. Several inputs contain ties on purpose, because the order of equal
 * entries is part of the expected result.
 */
#include "nesting/raster/search_orders.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace brennholt::raster {
namespace {

using Positions = std::vector<std::size_t>;
using models::fullnest_classic::Plan;

// Starts from the positions 0, 1, 2 and so on, and from a private copy of the seed, so that one
// call cannot influence the next.
Positions classic(const std::vector<ItemKeys>& keys, std::uint64_t pass, std::uint64_t worker, std::uint32_t seed) {
  Positions positions(keys.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
  std::uint32_t state = seed;
  classic_item_order(keys, positions, pass, worker, state);
  return positions;
}

TEST(ClassicOrders, SelectorOfPassAndWorker) {
  // Equal areas 50: item 1 is wider; item 3 has variants 10 × 100 and 100 × 10.
  const std::vector<ItemKeys> keys = {{50, 10, 90}, {50, 30, 5}, {80, 5, 5}, {20, 100, 100}, {60, 40, 40}};
  EXPECT_EQ(classic(keys, 0, 0, 1), (Positions{2, 4, 1, 0, 3}));  // area, then width
  EXPECT_EQ(classic(keys, 1, 0, 1), (Positions{3, 4, 1, 0, 2}));  // width, then area
  // Items 1 and 2 are both 5 high, so the area decides: 80 comes before 50.
  EXPECT_EQ(classic(keys, 0, 2, 1), (Positions{3, 0, 4, 2, 1}));  // height, then area
  EXPECT_EQ(classic(keys, 3, 0, 1), (Positions{3, 4, 0, 1, 2}));  // box 10,000 first
  // The box multiplies the largest width by the largest height, even when they come from different
  // variants: 100 × 100, though each variant covers only 1,000.
  EXPECT_EQ(keys[3].box(), 10'000);
  for (const auto& [pass, worker, order] :
       {std::tuple{0u, 4u, ItemOrder::randomized_light}, std::tuple{0u, 6u, ItemOrder::randomized_wide},
        std::tuple{2u, 3u, ItemOrder::randomized_wide}})
    EXPECT_EQ(classic(keys, pass, worker, 9), sorted_item_positions(keys, order, 9)) << pass << " " << worker;

  // The randomised orders draw from the state they are given and leave it advanced.
  Positions first = {0, 1, 2, 3, 4}, second = first;
  std::uint32_t state = 9;
  classic_item_order(keys, first, 4, 0, state);
  EXPECT_NE(state, 9u);
  classic_item_order(keys, second, 4, 0, state);
  // A fresh start from 9 gives the first order again, so the order depends on the state passed in
  // and not on earlier calls.
  EXPECT_EQ(classic(keys, 4, 0, 9), first);
}

TEST(ClassicOrders, PlacementsAndThePool) {
  using models::fullnest_fresh::Placement;
  // The fields in use are the item index, x, y, w and h. The right edges x + w are 90 + 10 = 100,
  // 0 + 100 = 100 and 120, and the largest comes first.
  std::vector<Placement> placed = {{1, 0, 90, 0, 10, 5}, {2, 0, 0, 20, 100, 10}, {3, 0, 0, 40, 120, 2}};
  right_edge_order(placed);
  EXPECT_EQ(placed[0].item_index, 3u);
  EXPECT_EQ(placed[1].item_index, 1u);  // a tie at 100 keeps the order
  // The distances of the vertical centres from 24 are 1 for item 2, 17 for item 3 and 21.5 for
  // item 1, nearest first.
  centre_distance_order(placed, 24);
  EXPECT_EQ(placed[0].item_index, 2u);  // centre 25
  EXPECT_EQ(placed[1].item_index, 3u);  // centre 41
  EXPECT_EQ(placed[2].item_index, 1u);  // centre 2.5

  // The signature serves only as a label, to read the order back after sorting.
  auto plan = [](std::int32_t used_w, double frontier, std::string name) {
    Plan p;
    p.used_w = used_w;
    p.frontier = frontier;
    p.signature = std::move(name);
    return p;
  };
  auto names_after_sorting = [](std::vector<Plan> pool) {
    plan_pool_order(pool);
    std::string names;
    for (const Plan& p : pool) names += *p.signature;
    return names;
  };
  // The smaller used width wins, then the smaller frontier: c (10, 2), b (10, 9), a (12, 0.1).
  EXPECT_EQ(names_after_sorting({plan(12, 0.1, "a"), plan(10, 9, "b"), plan(10, 2, "c")}), "cba");
  // A frontier that does not compare counts as equal.
  EXPECT_EQ(names_after_sorting({plan(10, NAN, "d"), plan(10, 1, "e")}), "de");
  // The same two plans the other way round: their input order is kept again, so NaN favours
  // neither side.
  EXPECT_EQ(names_after_sorting({plan(10, 1, "e"), plan(10, NAN, "d")}), "ed");
}

TEST(PairOrders, HostHolesAndScores) {
  models::prefill_pairs::Request request;
  request.hosts = {{5, 0, {}}, {9, 0, {}}, {5, 0, {}}};
  for (const std::size_t host : {2u, 0u, 1u, 2u, 0u}) request.candidates.push_back({host, "k", 1, 1, 1, 1, 0, {}});
  // Host 1 has the largest first value, 9, so its candidate 2 leads. Hosts 0 and 2 tie at 5 and go
  // by host index, and candidates of one host keep their input order.
  EXPECT_EQ(host_hole_order(request), (Positions{2, 1, 4, 0, 3}));
  const PairScoreKey pairs[] = {{3, 10}, {5, 1}, {3, 20}, {3, 10}};
  // Both values sort downwards, so {3, 20} comes before {3, 10}; the two equal pairs stay in the
  // order 0, 3.
  EXPECT_EQ(pair_score_order(pairs), (Positions{1, 2, 0, 3}));
}

}  // namespace
}  // namespace brennholt::raster
