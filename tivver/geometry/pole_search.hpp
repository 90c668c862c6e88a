#pragma once
// Pole of inaccessibility: the centre of a large circle inside a polygon, optionally keeping
// clear of circles found before (the fail-fast surrogate asks for one pole after another).

#include <expected>
#include <memory>
#include <span>
#include <string>

#include "tivver/geometry/circle.hpp"
#include "tivver/geometry/rect.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry {

class SimplePolygon;

namespace detail {
struct PoleMemoState;
}

// Subdivision levels below the first cell.
inline constexpr int kPoleSearchDepth = 10;

// What successive searches on one outline share, so that a large outline is not measured
// anew for every pole: an index of its edges (built at the first search of an outline of
// kPoleIndexFrom edges or more), and every cell measured so far with the distance and
// usability it had against the circles avoided then. A search whose avoided circles do not
// begin with those of the searches before starts the cells afresh. Belongs to one outline.
class PoleSearchMemo {
 public:
  PoleSearchMemo();
  ~PoleSearchMemo();
  PoleSearchMemo(const PoleSearchMemo&) = delete;
  PoleSearchMemo& operator=(const PoleSearchMemo&) = delete;

  detail::PoleMemoState& state() { return *state_; }

 private:
  std::unique_ptr<detail::PoleMemoState> state_;
};

inline constexpr std::size_t kPoleIndexFrom = 1024;

// Breadth-first subdivision of the square around the box. A cell's centre counts before its
// children, and a cell is split only while it could still beat the best circle; there is no
// precision threshold beyond the depth limit. Fails with "no pole found ..." when no cell
// centre lies inside (and clear of `avoid`) at a positive distance. `stop` is polled between
// cells; when it fires the search fails with kPoleSearchStoppedText. The memo changes how
// fast, never what, a search finds.
std::expected<Circle, std::string> pole_search(std::span<const Point> points, const Rect& bbox,
                                               std::span<const Circle> avoid,
                                               const StopCheck& stop = {});
std::expected<Circle, std::string> pole_search(std::span<const Point> points, const Rect& bbox,
                                               std::span<const Circle> avoid, PoleSearchMemo& memo,
                                               const StopCheck& stop = {});

// The same on a built polygon: reads its vertices and box only.
std::expected<Circle, std::string> pole_search(const SimplePolygon& polygon,
                                               std::span<const Circle> avoid,
                                               const StopCheck& stop = {});
std::expected<Circle, std::string> pole_search(const SimplePolygon& polygon,
                                               std::span<const Circle> avoid, PoleSearchMemo& memo,
                                               const StopCheck& stop = {});

inline constexpr char kPoleSearchStoppedText[] = "the pole search was stopped";

}  // namespace tivver::geometry
