#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace packing::rectangle {

// Which part of the last bin counts as used when the leftover is valued: the box up to the
// items' right and top edges, the full-height strip up to the right edge, or the full-width
// strip up to the top edge.
enum class LeftoverMode : std::int32_t {
    Area = 0,
    X = 1,
    Y = 2,
};

std::istream& operator>>(std::istream& is, LeftoverMode& leftover_mode);
std::ostream& operator<<(std::ostream& os, LeftoverMode leftover_mode);

// Reads `text` as a leftover mode; refuses an unknown word (invalid argument naming `key`).
LeftoverMode read_leftover_mode(const std::string& text, const std::string& key);

}  // namespace packing::rectangle
