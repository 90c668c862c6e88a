#pragma once

#include <cstdint>
#include <optional>

namespace packing::rectangle::detail {

// Sums and products of lengths and counts that come from a request; empty when the exact
// result leaves the 64-bit range.
inline std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

inline std::optional<std::int64_t> checked_multiply(std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

// x × y as a double: exact product where it exists, the floating-point product otherwise.
inline double area_as_double(std::int64_t x, std::int64_t y)
{
    if (const auto area = checked_multiply(x, y))
        return static_cast<double>(*area);
    return static_cast<double>(x) * static_cast<double>(y);
}

}  // namespace packing::rectangle::detail
