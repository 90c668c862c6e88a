#pragma once
// Closing the narrow concavities of an item without trying every pair of vertices in every
// pass. A bridge outside the polygon joins two vertices of one notch; closing a notch only
// adds area, so a bridge that crosses the outline or starts inside it never becomes
// acceptable later. The bridges are therefore found once, among the pairs near enough, and
// re-checked only when they come up, against the outline as it is then.

#include <cstddef>
#include <vector>

#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/shape_modify_config.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry::detail {

// Each end of a bridge moves towards the other by half of (1 - 0.9999) of the bridge, the
// difference taken in single precision, so the bridge does not touch the vertices it joins.
inline Edge shortened_bridge(Point from, Point to) {
  constexpr float kShortening = 1.0f - 0.9999f;
  const Point along = to - from;
  return Edge{from + along * (0.5f * kShortening), to - along * (0.5f * kShortening)};
}

struct ClosedConcavities {
  std::vector<Point> points;  // the outline left, starting where the passes would start it
  std::size_t closed = 0;
};

// The item (inflate) form: pass by pass the acceptable bridge spanning the most vertices (the
// one starting earliest in the outline on a tie) is closed, as trying every pair would close
// it. A bridge is acceptable when it lies outside the polygon, crosses no edge, is no longer
// than `max_distance_ratio` of the diameter and cuts off a clockwise chain of at most
// `max_area_ratio` of the polygon's present area. Areas are taken in double precision, and
// whether a bridge end leaves the polygon is read from the corner it starts at. `stop` is
// polled throughout; when it fires, the concavities closed so far make the result.
ClosedConcavities close_outside_concavities(const SimplePolygon& polygon,
                                            const NarrowConcavityCutoff& cutoff,
                                            const StopCheck& stop);

}  // namespace tivver::geometry::detail
