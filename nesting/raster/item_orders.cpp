/*
 * Reduces each item to a few sort keys and sorts item positions by them. For a fresh worker, the
 * worker index and objective choose the order, the positions start as 0 to n - 1, and
 * order_item_positions rearranges them. The generator state is passed by reference, so a caller
 * that keeps it continues the same random sequence over several calls.
 */
#include "nesting/raster/item_orders.hpp"

#include <algorithm>
#include <numeric>

namespace brennholt::raster {

// Zero maps to itself, so the state must start non-zero; it then stays non-zero and the result
// lies strictly between 0 and 1. State 1 becomes 8193, is unchanged by the right shift, and ends
// as 270369, a draw of about 0.00006.
double xorshift_draw(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<double>(state) / 4294967296.0;
}

std::vector<ItemKeys> item_keys(const models::fullnest_fresh::Request& request) {
  std::vector<ItemKeys> keys;
  keys.reserve(request.items.size());
  for (const auto& item : request.items) {
    // The maxima start at 0, so an item without variants sorts as having no width or height.
    ItemKeys key{item.area, 0, 0};
    for (const auto& variant : item.variants) {
      key.max_width = std::max(key.max_width, variant.w);
      key.max_height = std::max(key.max_height, variant.h);
    }
    keys.push_back(key);
  }
  return keys;
}

ItemOrder fresh_worker_order(std::uint64_t worker_index, models::fullnest_fresh::Objective objective) {
  if (worker_index == 0)
    return objective == models::fullnest_fresh::Objective::compact ? ItemOrder::area : ItemOrder::ascending_area;
  // Worker 0 has returned already, but 6, 12 and so on also give remainder 0 and share the default
  // with remainder 5. Worker 7 repeats the order of worker 1.
  switch (worker_index % 6) {
    case 1:
      return ItemOrder::width;
    case 2:
      return ItemOrder::height;
    case 3:
      return ItemOrder::box;
    case 4:
      return ItemOrder::randomized_light;
    default:
      return ItemOrder::randomized_wide;
  }
}

void order_item_positions(const std::vector<ItemKeys>& keys, std::vector<std::size_t>& positions, ItemOrder order,
                          std::uint32_t& state) {
  auto sort_by = [&](auto before) {
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return before(keys[a], keys[b]); });
  };
  switch (order) {
    case ItemOrder::area:
      sort_by([](const ItemKeys& a, const ItemKeys& b) {
        return a.area != b.area ? a.area > b.area : a.max_width > b.max_width;
      });
      break;
    case ItemOrder::ascending_area:
      sort_by([](const ItemKeys& a, const ItemKeys& b) {
        return a.area != b.area ? a.area < b.area : a.max_width < b.max_width;
      });
      break;
    case ItemOrder::width:
      sort_by([](const ItemKeys& a, const ItemKeys& b) {
        return a.max_width != b.max_width ? a.max_width > b.max_width : a.area > b.area;
      });
      break;
    case ItemOrder::height:
      sort_by([](const ItemKeys& a, const ItemKeys& b) {
        return a.max_height != b.max_height ? a.max_height > b.max_height : a.area > b.area;
      });
      break;
    case ItemOrder::box:
      sort_by([](const ItemKeys& a, const ItemKeys& b) {
        return a.box() != b.box() ? a.box() > b.box() : a.area > b.area;
      });
      break;
    case ItemOrder::area_only:
      sort_by([](const ItemKeys& a, const ItemKeys& b) { return a.area > b.area; });
      break;
    case ItemOrder::randomized_light:
    case ItemOrder::randomized_wide: {
      const double spread = order == ItemOrder::randomized_light ? kLightSpread : kWideSpread;
      // Indexed by item position, not by place in the list, because the list may hold only some of
      // the items. All draws happen before the sort, so the comparator sees fixed values.
      std::vector<double> randomized(keys.size(), 0.0);
      for (const std::size_t p : positions) {
        const double u = xorshift_draw(state);
        // Scales the area by a factor centred on 1: 0.79 to 1.21 for the light spread, 0.64 to
        // 1.36 for the wide one. A draw of 0.5 leaves the area as it is.
        randomized[p] = ((u * spread) + (1 + (-0.5 * spread))) * keys[p].area;
      }
      std::stable_sort(positions.begin(), positions.end(),
                       [&](std::size_t a, std::size_t b) { return randomized[a] > randomized[b]; });
      break;
    }
  }
}

std::vector<std::size_t> sorted_item_positions(const std::vector<ItemKeys>& keys, ItemOrder order, std::uint32_t seed) {
  std::vector<std::size_t> positions(keys.size());
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  // A zero state would make every draw 0, so seed 0 gives the same order as seed 1.
  std::uint32_t state = seed == 0 ? 1 : seed;
  order_item_positions(keys, positions, order, state);
  return positions;
}

std::vector<std::size_t> fresh_item_order(const models::fullnest_fresh::Request& request) {
  return sorted_item_positions(item_keys(request), fresh_worker_order(request.worker_index, request.objective),
                               request.seed);
}

std::int32_t rows_right_edge(const models::RunRows& rows, std::int32_t start) {
  std::int32_t edge = start;
  // Run ends are inclusive, hence the + 1; without runs the result is start.
  for (const models::Run& run : rows.runs()) edge = std::max(edge, run.end + 1);
  return edge;
}

}  // namespace brennholt::raster
