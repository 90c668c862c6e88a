#pragma once
// The vector proxy of a part group: its solid outline of largest area, carried into
// millimetres through the group's placement matrix and moved so that its box starts at
// (0, 0). The matrix must be rigid (a rotation, possibly mirrored, and a translation): a
// scaled or skewed group never reaches the engine with distorted geometry.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "records/proxy_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxVectorProxyCandidates = 100'000;
inline constexpr std::size_t kMaxVectorProxyPoints = 2'000'000;
inline constexpr double kMaxVectorProxyValue = 1e9;
inline constexpr double kMaxRigidError = 1e-6;
inline constexpr std::string_view kVectorProxyComponentLimit = "Vector proxy component limit";
inline constexpr std::string_view kInvalidVectorProxyTransform = "Invalid vector proxy transform";
inline constexpr std::string_view kVectorProxyPointOverflow = "Vector proxy point overflow";
inline constexpr std::string_view kVectorProxyPointLimit = "Vector proxy point limit";
inline constexpr std::string_view kInvalidVectorProxyComponent = "Invalid vector proxy component";
inline constexpr std::string_view kInvalidVectorProxyCoordinate = "Invalid vector proxy coordinate";
inline constexpr std::string_view kNonRigidTransform = "VECTOR proxy detected non-rigid part transform · error ";
inline constexpr std::string_view kInvalidTransformedCoordinate = "Invalid vector proxy transformed coordinate";

// Null when no candidate has an area above 0.
std::expected<std::optional<models::vector_proxy::VectorProxy>, std::string> build_vector_proxy(
    const models::vector_proxy::Request& request, const CancelFlag& stop);

// The shortest plain decimal text that reads back to `value`, never with an exponent.
std::string plain_decimal(double value);

}  // namespace brennholt::raster
