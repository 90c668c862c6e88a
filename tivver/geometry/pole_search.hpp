#pragma once
// Pole of inaccessibility: the centre of a large circle inside a polygon, optionally keeping
// clear of circles found before (the fail-fast surrogate asks for one pole after another).

#include <expected>
#include <span>
#include <string>

#include "tivver/geometry/circle.hpp"
#include "tivver/geometry/rect.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry {

class SimplePolygon;

// Subdivision levels below the first cell.
inline constexpr int kPoleSearchDepth = 10;

// Breadth-first subdivision of the square around the box. A cell's centre counts before its
// children, and a cell is split only while it could still beat the best circle; there is no
// precision threshold beyond the depth limit. Fails with "no pole found ..." when no cell
// centre lies inside (and clear of `avoid`) at a positive distance. `stop` is polled between
// cells; when it fires the search fails with kPoleSearchStoppedText.
std::expected<Circle, std::string> pole_search(std::span<const Point> points, const Rect& bbox,
                                               std::span<const Circle> avoid,
                                               const StopCheck& stop = {});

// The same on a built polygon: reads its vertices and box only.
std::expected<Circle, std::string> pole_search(const SimplePolygon& polygon,
                                               std::span<const Circle> avoid,
                                               const StopCheck& stop = {});

inline constexpr char kPoleSearchStoppedText[] = "the pole search was stopped";

}  // namespace tivver::geometry
