#pragma once
// The cleaning constructor of outlines that come from outside (instance files, offset
// results): tolerant of a closing repeat and of consecutive near-duplicate vertices, strict
// about everything else.

#include <expected>
#include <string>
#include <vector>

#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::geometry {

// Drops an exact closing repeat; removes every vertex approximately equal (approx_eq in x and
// in y) to its successor, so of a run of near-equal vertices only the last stays; refuses
// identical vertices that remain ("Simple polygon has non-consecutive duplicate vertices");
// then SimplePolygon::try_new with its errors.
std::expected<SimplePolygon, std::string> import_simple_polygon(std::vector<Point> points,
                                                                const StopCheck& stop = {});

}  // namespace tivver::geometry
