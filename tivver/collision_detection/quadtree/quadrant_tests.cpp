#include "tivver/collision_detection/quadtree/quadrant_tests.hpp"

namespace tivver::collision_detection {

namespace {

enum class Verdict : std::uint8_t { undecided, touched, untouched };

// A crossing of `line` before its middle touches the quadrants `first`, after it those of
// `second`, at the middle all of them.
template <std::size_t N>
void mark_crossing(const geometry::Edge& line, const geometry::Edge& edge,
                   const std::array<std::size_t, N>& first, const std::array<std::size_t, N>& second,
                   std::array<Verdict, 4>& verdicts) {
  const auto t = quadtree_detail::crossing_parameter(line, edge);
  if (!t) return;
  if (*t <= 0.5f) {
    for (std::size_t q : first) verdicts[q] = Verdict::touched;
  }
  if (*t >= 0.5f) {
    for (std::size_t q : second) verdicts[q] = Verdict::touched;
  }
}

bool any_undecided(const std::array<Verdict, 4>& verdicts) {
  for (Verdict v : verdicts) {
    if (v == Verdict::undecided) return true;
  }
  return false;
}

}  // namespace

Touched edge_quadrants(const geometry::Edge& edge, const geometry::Rect& parent,
                       geometry::Point centre) {
  using namespace quadtree_detail;
  // Most edges of a deep walk lie in one quadrant, clear of the centre lines: then the box
  // test alone settles all four, and this says the same without building the rectangles.
  const bool start_right = edge.start.x > centre.x;
  const bool start_up = edge.start.y > centre.y;
  if (start_right == (edge.end.x > centre.x) && start_up == (edge.end.y > centre.y) &&
      edge.start.x != centre.x && edge.end.x != centre.x && edge.start.y != centre.y &&
      edge.end.y != centre.y && inside(edge.start, parent)) {
    Touched touched{};
    touched[start_up ? (start_right ? 0 : 1) : (start_right ? 3 : 2)] = true;
    return touched;
  }

  const Box box = edge_box(edge);
  std::array<Verdict, 4> verdicts{};
  for (std::size_t i = 0; i < 4; ++i) {
    const geometry::Rect q = quadrant_rect(parent, centre, i);
    if (!overlaps(box, q)) {
      verdicts[i] = Verdict::untouched;
    } else if (inside(edge.start, q) || inside(edge.end, q)) {
      verdicts[i] = Verdict::touched;
    }
  }

  const auto undecided = [&](std::size_t a, std::size_t b) {
    return verdicts[a] == Verdict::undecided || verdicts[b] == Verdict::undecided;
  };
  if (any_undecided(verdicts)) {
    // Each side runs so that its first half borders the first quadrant named.
    const geometry::Point top_left{parent.x_min, parent.y_max};
    const geometry::Point top_right{parent.x_max, parent.y_max};
    const geometry::Point bottom_left{parent.x_min, parent.y_min};
    const geometry::Point bottom_right{parent.x_max, parent.y_min};
    if (undecided(1, 2)) {
      mark_crossing<1>({top_left, bottom_left}, edge, {1}, {2}, verdicts);
    }
    if (undecided(3, 0)) {
      mark_crossing<1>({bottom_right, top_right}, edge, {3}, {0}, verdicts);
    }
    if (undecided(0, 1)) {
      mark_crossing<1>({top_right, top_left}, edge, {0}, {1}, verdicts);
    }
    if (undecided(2, 3)) {
      mark_crossing<1>({bottom_left, bottom_right}, edge, {2}, {3}, verdicts);
    }
  }
  if (any_undecided(verdicts)) {
    const float cx = centre.x;
    const float cy = centre.y;
    mark_crossing<2>({{parent.x_max, cy}, {parent.x_min, cy}}, edge, {0, 3}, {1, 2}, verdicts);
    mark_crossing<2>({{cx, parent.y_max}, {cx, parent.y_min}}, edge, {0, 1}, {2, 3}, verdicts);
  }

  Touched touched{};
  for (std::size_t i = 0; i < 4; ++i) touched[i] = verdicts[i] == Verdict::touched;
  return touched;
}

}  // namespace tivver::collision_detection
