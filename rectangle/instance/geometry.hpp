#pragma once

#include "rectangle/packing/quantities.hpp"

namespace packing::rectangle {

// Width `x` along the bin's first axis, height `y` along its second.
struct Rectangle {
    Length x = 0;
    Length y = 0;

    bool operator==(const Rectangle&) const = default;
};

struct Point {
    Length x = 0;
    Length y = 0;

    bool operator==(const Point&) const = default;
};

}  // namespace packing::rectangle
