#pragma once
// The orders in which RARO DODI places items: it places greedily, one item after another,
// so the order decides the layout. Every order is a stable sort of item positions, so
// items whose keys tie keep their order in the request.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/fresh_records.hpp"

namespace brennholt::raster {

// The sort keys of one item.
struct ItemKeys {
  double area = 0;
  std::int32_t max_width = 0;   // largest w over the variants
  std::int32_t max_height = 0;  // largest h over the variants, taken separately
  std::int32_t box() const { return max_width * max_height; }
};

std::vector<ItemKeys> item_keys(const models::fullnest_fresh::Request& request);

// `area_only`: area descending, ties kept in list order (the classic repair order).
enum class ItemOrder { area, ascending_area, width, height, box, randomized_light, randomized_wide, area_only };

inline constexpr double kLightSpread = 0.42;
inline constexpr double kWideSpread = 0.72;

// The order of the fresh worker `workerIndex`, the random draws starting from `seed`.
std::vector<std::size_t> fresh_item_order(const models::fullnest_fresh::Request& request);

// Positions 0 … n − 1 in one of the orders (`seed` only for the randomised ones).
std::vector<std::size_t> sorted_item_positions(const std::vector<ItemKeys>& keys, ItemOrder order, std::uint32_t seed);

// Reorders a list of positions into `keys` stably. The randomised orders draw one value per
// position, in list order, from `state` (a 32-bit xorshift state, never 0), which they advance.
void order_item_positions(const std::vector<ItemKeys>& keys, std::vector<std::size_t>& positions, ItemOrder order,
                          std::uint32_t& state);

// One draw of the 32-bit xorshift generator: the advanced state as a fraction of 2^32.
double xorshift_draw(std::uint32_t& state);

// The order a fresh worker uses.
ItemOrder fresh_worker_order(std::uint64_t worker_index, models::fullnest_fresh::Objective objective);

// The largest (run end + 1) over every run, or `start` when that is larger.
std::int32_t rows_right_edge(const models::RunRows& rows, std::int32_t start);

}  // namespace brennholt::raster
