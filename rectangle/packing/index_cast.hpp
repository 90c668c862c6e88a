#pragma once

#include <cstddef>

namespace packing {

// Ids and counts are signed integers; the containers they index take std::size_t.
template <typename Integer>
constexpr std::size_t at(Integer value)
{
    return static_cast<std::size_t>(value);
}

}  // namespace packing
