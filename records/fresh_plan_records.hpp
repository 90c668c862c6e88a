#pragma once
// The answer of `native_fullnest_fresh`: the placed items of one sheet in placement order,
// with the run's counters. Written only; the counters of the improvement passes are left
// out while they are unset.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "records/record_layout.hpp"

namespace brennholt::models::fullnest_fresh {

// One placed item: the variant's box at (x, y) on the sheet, in pixels.
struct Placement {
  std::uint64_t item_index = 0;
  std::uint64_t variant_index = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  double angle = 0;
  double area = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};
const RecordLayout& record_layout(std::type_identity<Placement>);

struct FreshPlan {
  std::vector<Placement> placed;
  std::int32_t used_w = 0;
  std::uint64_t tests = 0;
  std::uint64_t run = 0;
  std::string kind = "fresh";
  bool complete = true;
  double frontier = 0.0;
  double placed_area = 0;
  std::uint64_t placed_count = 0;
  std::optional<std::uint64_t> remnant_moves;           // unset while 0
  std::optional<std::uint64_t> remnant_group_attempts;  // unset while 0
  std::optional<double> remnant_left_moment;
};
const RecordLayout& record_layout(std::type_identity<FreshPlan>);

}  // namespace brennholt::models::fullnest_fresh
