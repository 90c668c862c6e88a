#pragma once
// Topology of the closed contours of a drawing: no contour may touch or cross itself or
// another (they are the drawing's CUT outlines), and each contour's place in the nesting of
// outlines decides whether it is an outer contour or a hole.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "exchange/affine2d.hpp"

namespace brennholt::exchange {

inline constexpr std::size_t kMaxAuditSegments = 12'000;
inline constexpr std::size_t kMaxAuditWork = 20'000'000;

// Absolute shoelace area of the polyline closed back to its first point.
double polyline_area(std::span<const Vec2> points);

// Even-odd containment of `point` in the polygon through `polygon`.
bool polygon_contains(std::span<const Vec2> polygon, Vec2 point);

// Refuses closed contours that touch or cross (themselves or each other) within 1e-8 mm.
std::expected<void, std::string> audit_contour_topology(std::span<const std::vector<Vec2>* const> contours);

// Outer contours with their holes: for each contour of even nesting depth, in order, its own
// index followed by the indices of the contours directly inside it, ascending.
std::vector<std::vector<std::size_t>> group_contours_into_parts(std::span<const std::vector<Vec2>* const> contours);

}  // namespace brennholt::exchange
