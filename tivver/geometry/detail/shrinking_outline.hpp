#pragma once
// An item's outline as the closing of its notches leaves it: the vertices left, linked in a
// ring over their first indices, with their edges in a grid and the area terms of their edges
// summed by index, so that a bridge's span, its chain's area and its crossings are answered
// without walking the outline.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tivver/geometry/detail/edge_grid.hpp"
#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/polygon_buffer.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::geometry::detail {

// Sums over vertex indices with point updates, for the vertices left between two others and
// the area of the chain they make.
template <class T>
class PrefixSums {
 public:
  explicit PrefixSums(std::size_t size) : tree_(size + 1, T{}) {}

  void add(std::size_t index, T delta) {
    for (std::size_t i = index + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  // Sum over [0, end).
  T before(std::size_t end) const {
    T sum{};
    for (std::size_t i = end; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }

 private:
  std::vector<T> tree_;
};

class ShrinkingOutline {
 public:
  explicit ShrinkingOutline(const SimplePolygon& polygon);

  std::size_t size() const { return n_; }
  std::size_t count() const { return count_; }
  bool alive(std::uint32_t k) const { return alive_[k] != 0; }
  std::uint32_t next(std::uint32_t k) const { return next_[k]; }
  Point point(std::uint32_t k) const { return points_[k]; }
  // Where vertex k stands in the outline as the passes number it (its start moves when its
  // first vertex is closed away).
  std::size_t rank(std::uint32_t k) const { return (k + n_ - origin_) % n_; }

  // Vertices left after `from` up to and including `to`, going forwards.
  std::size_t span(std::uint32_t from, std::uint32_t to) const;

  double area() const { return twice_area_.before(n_) / 2; }

  // Oriented area of the chain from `from` forwards up to, not including, `to`, closed back
  // to `from`: what the limit on a notch's area is measured on. `span` is span(from, to).
  double chain_area(std::uint32_t from, std::uint32_t to, std::size_t span) const {
    return loop_area(from, previous_[to], span - 1);
  }

  // Oriented area of the whole notch: the chain from `from` forwards to `to`, closed back.
  double notch_area(std::uint32_t from, std::uint32_t to, std::size_t span) const {
    return loop_area(from, to, span);
  }

  // Whether a start from vertex `at` towards vertex `toward` leaves the polygon: the direction
  // lies strictly inside the outer angle of the corner, turning counter-clockwise from the
  // edge coming in to the edge going out.
  bool leaves_towards(std::uint32_t at, std::uint32_t toward) const;

  bool crosses(const Edge& segment) const {
    return grid_.any_near(segment, [&](std::uint32_t id) { return collides_with(segment, edge(id)); });
  }

  // The edges a bridge from or to `k` most often meets: those of the two next corners on
  // either side. A cheap first look before the grid.
  bool crosses_nearby(const Edge& segment, std::uint32_t k) const;

  // Removes the vertices strictly between `from` and `to`; the edge from `from` now runs to
  // `to`. Answers whether the vertex the outline starts from was among them.
  bool close(std::uint32_t from, std::uint32_t to);

  std::vector<Point> points_left() const;

 private:
  Edge edge(std::uint32_t k) const { return Edge{points_[k], points_[next_[k]]}; }

  // The loop from `from` forwards to `last` (`steps` edges further), closed back to `from`.
  double loop_area(std::uint32_t from, std::uint32_t last, std::size_t steps) const;

  const std::vector<Point>& points_;
  std::size_t n_;
  std::vector<DPoint> exact_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> previous_;
  std::vector<char> alive_;
  PrefixSums<int> left_;
  PrefixSums<double> twice_area_;
  std::vector<double> terms_;  // twice the area term of each vertex's edge
  double magnitude_ = 0;       // the sum of their sizes at the start, a scale for rounding
  EdgeGrid grid_;
  std::size_t count_;
  std::uint32_t origin_ = 0;
};

}  // namespace tivver::geometry::detail
