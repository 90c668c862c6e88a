#pragma once

#include <ostream>
#include <string_view>

namespace opttools {

// A report label left-aligned in a field of `width` characters, leaving the stream's own flags
// (alignment, notation) alone for the value that follows.
inline void write_label(std::ostream& os, std::string_view label, int width)
{
    os << label;
    for (auto length = static_cast<int>(label.size()); length < width; ++length)
        os << ' ';
}

}  // namespace opttools
