#pragma once

#include <cstdint>
#include <ostream>

namespace packing::rectangle {

// Axis along which a tree search fills its bins.
enum class Direction : std::int32_t {
    X = 0,
    Y = 1,
    Any = 2,
};

std::ostream& operator<<(std::ostream& os, Direction direction);

}  // namespace packing::rectangle
