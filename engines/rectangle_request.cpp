/*
 * Turns validated parts into the engine's packing instance and remembers which parts stand behind
 * each item type. Groups keep the order of first appearance, so the same parts give the same type
 * ids again.
 */
#include "engines/rectangle_request.hpp"

#include <map>
#include <tuple>

namespace brennholt::engines::rectangle {

std::expected<RectangleEngineRequest, std::string> write_rectangle_request(const Prepared& prepared,
                                                                           std::string_view objective) {
  std::string engine_objective;
  bool leftover_x = false;
  if (objective == "bin-packing" || objective == "bin-packing-with-leftovers") {
    engine_objective = objective;
  } else if (objective == "bin-packing-with-leftovers-x") {
    engine_objective = "bin-packing-with-leftovers";
    leftover_x = true;
  } else {
    return std::unexpected(std::string("Invalid rectangle objective"));
  }

  const PackingRequest& request = prepared.request;
  // Each item carries one gap, so a row has one gap too many, and the widened bin makes up for it.
  // With a sheet of 1000 and a gap of 50, two items of 475 take 525 each and fill the 1050
  // exactly, 50 apart.
  const std::int64_t bin_w = request.gw + request.gap_px, bin_h = request.gh + request.gap_px;
  const auto parts = static_cast<std::int64_t>(request.items.size());
  std::int64_t bin_area = 0, total_area = 0;
  // The bin is offered once per part, so the area of all copies together must fit in 64 bits.
  if (__builtin_mul_overflow(bin_w, bin_h, &bin_area) || __builtin_mul_overflow(bin_area, parts, &total_area))
    return std::unexpected(std::string("Rectangle area limit"));

  RectangleEngineRequest result;
  std::map<std::tuple<std::int64_t, std::int64_t, bool>, std::size_t> group_of_key;
  for (const Item& item : request.items) {
    const Variant& first = item.variants.front();
    const bool rotatable = item.variants.size() > 1;
    // The current group count is the id a new key would get; a known key keeps its old one. Sizes
    // are compared as ordered pairs, so 10 by 20 and 20 by 10 form two groups even if both may
    // turn.
    const auto [found, added] = group_of_key.try_emplace({first.w, first.h, rotatable}, result.groups.size());
    if (added) result.groups.push_back({first.w, first.h, rotatable, {}});
    result.groups[found->second].parts.push_back(item.item_index);
  }

  nlohmann::json item_types = nlohmann::json::array();
  for (const RectangleItemGroup& group : result.groups)
    item_types.push_back({{"x", group.w + request.gap_px},
                          {"y", group.h + request.gap_px},
                          {"copies", group.parts.size()},
                          {"oriented", !group.rotatable}});
  result.instance = {{"objective", engine_objective},
                     {"bin_types", nlohmann::json::array({{{"x", bin_w}, {"y", bin_h}, {"copies", parts}}})},
                     {"item_types", std::move(item_types)}};
  if (leftover_x) result.instance["leftover_mode"] = "x";
  return result;
}

std::string rectangle_engine_input(const nlohmann::json& instance, double seconds) {
  return nlohmann::json{{"instance", instance}, {"seconds", seconds}}.dump();
}

}  // namespace brennholt::engines::rectangle
