#pragma once
// Outline signatures from SVG path data: "SRC:<hash>:<count>" for a part given as its list
// of elements, the same however the part is moved or turned, wherever a closed subpath
// starts, and in whatever order its subpaths and elements come. Segments become tokens of
// their lengths in 0.2-millimetre steps and of the whole-degree angles of curve handles
// against their chords; the path data is read with SVG path semantics by a tolerant
// tokenizer that skips what is not a command letter or a number.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/pattern_records.hpp"
#include "nesting/pattern/signature_text.hpp"

namespace brennholt::pattern {

inline constexpr std::size_t kMaxPathData = 16'000'000;
inline constexpr std::string_view kPathLimit = "Pattern path limit";

struct PathToken {
  char command = 0;  // one of "AaCcHhLlMmQqSsTtVvZz", or 0 for a number
  double number = 0;
};

std::vector<PathToken> tokenize_path_data(std::string_view d);

// "P:<hash>:<subpaths>", none when the data gives no subpath or holds an invalid command,
// or a budget error.
std::expected<std::optional<std::string>, std::string> path_data_signature(std::string_view d, double upm,
                                                                          FamilyBudget& budget);

// The part's signature, none unless every node is a path element whose data gives a path text.
std::expected<std::optional<std::string>, std::string> node_group_signature(
    std::span<const models::pattern_family::Node> nodes, double upm, FamilyBudget& budget);

}  // namespace brennholt::pattern
