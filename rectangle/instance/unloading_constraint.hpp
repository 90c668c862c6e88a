#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace packing::rectangle {

// The order in which items must come out of a bin (by group), if any.
enum class UnloadingConstraint : std::int32_t {
    None = 0,
    OnlyXMovements = 1,
    OnlyYMovements = 2,
    IncreasingX = 3,
    IncreasingY = 4,
};

std::istream& operator>>(std::istream& is, UnloadingConstraint& unloading_constraint);
std::ostream& operator<<(std::ostream& os, UnloadingConstraint unloading_constraint);

// Reads `text` as an unloading constraint; refuses an unknown word (invalid argument naming `key`).
UnloadingConstraint read_unloading_constraint(const std::string& text, const std::string& key);

}  // namespace packing::rectangle
