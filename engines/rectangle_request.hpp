#pragma once
// The rectangle engine's instance for a validated job: identical reserved rectangles become
// one item type with copies, and the gap is added to every item and once to the bin, so the
// engine packs plain rectangles edge to edge while the parts keep their distance.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engines/rectangle_validation.hpp"

namespace brennholt::engines::rectangle {

// Parts that share the first variant's size and whether they may turn; the engine's item
// type id is the group's position.
struct RectangleItemGroup {
  std::int64_t w = 0, h = 0;
  bool rotatable = false;
  std::deque<std::size_t> parts;  // part indices, in part order
};

struct RectangleEngineRequest {
  nlohmann::json instance;
  std::vector<RectangleItemGroup> groups;
};

// Same input, same result: the certificate reader calls it again to map items back to parts.
std::expected<RectangleEngineRequest, std::string> write_rectangle_request(const Prepared& prepared,
                                                                           std::string_view objective);

// The engine's standard input: {"instance": ..., "seconds": ...} as compact JSON.
std::string rectangle_engine_input(const nlohmann::json& instance, double seconds);

}  // namespace brennholt::engines::rectangle
