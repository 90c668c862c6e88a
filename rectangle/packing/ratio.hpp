#pragma once

#include <cstdint>
#include <ostream>

namespace packing {

// A value and the total it is part of, printed as "a / b (p%)".
struct RatioD {
    double value;
    double total;
};

struct RatioI {
    std::int64_t value;
    std::int64_t total;
};

std::ostream& operator<<(std::ostream& os, const RatioD& ratio);
std::ostream& operator<<(std::ostream& os, const RatioI& ratio);

}  // namespace packing
