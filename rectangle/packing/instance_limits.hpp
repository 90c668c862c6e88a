#pragma once

#include "rectangle/packing/quantities.hpp"

#include <cstdint>

namespace packing {

// Limits of a built instance, rectangle or one-dimensional. One bin costs two list entries and
// every algorithm works per item, so a short request must not be able to ask for billions of
// them.
inline constexpr BinCount kMaxNumberOfBins = 1'000'000;
inline constexpr ItemCount kMaxNumberOfItems = 1'000'000;
// Each bin type lists the item types it accepts.
inline constexpr std::int64_t kMaxNumberOfTypePairs = 10'000'000;

}  // namespace packing
