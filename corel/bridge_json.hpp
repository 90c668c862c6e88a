#pragma once
// JSON text of the records the program writes into the bridge folder. The values come from
// the pages as they sent them, so they are written as the pages' own JSON writer writes:
// keys in the order received, numbers in the pages' shortest form (1e+21, 1e-7, 0.05),
// strings with the same escapes. A transfer the page sent compactly is thus published
// byte for byte as the page wrote it.

#include <string>

#include <nlohmann/json.hpp>

namespace brennholt::corel {

// No white space between tokens.
std::string compact_page_json(const nlohmann::ordered_json& value);

// Each array element and object member on a line of its own, indented by two blanks per
// level, ": " after keys; empty arrays and objects stay "[]" and "{}".
std::string indented_page_json(const nlohmann::ordered_json& value);

// A finite number as the pages write it.
std::string page_number_text(double value);

}  // namespace brennholt::corel
