/*
 * Cuts the polylines into segments, sorts them by their left end and sweeps them from left to
 * right, testing a segment against those still open at its x that belong to another path. A
 * crossing closer than kSameNode to an earlier node joins that node, found through NodeIndex;
 * otherwise it starts a new one. When hits are wanted, the node also records the arc position on
 * both paths. Work is charged to the budget along the way, and a refused tick or an output limit
 * ends the call with an error instead of a partial list.
 */
#include "frames/path_junctions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace brennholt::frames {
namespace {

constexpr double kLeastEdge = 1e-8;
// Used in two units: as a length where x and y ranges are compared, and as a fraction of a segment
// where t and u are tested.
constexpr double kSweepTolerance = 1e-7;
constexpr double kSameNode = 0.001;

struct SweepSegment {
  Point a, b;
  std::size_t path;
  double length;
  double start;  // arc length of a along its path
  double min_x, max_x, min_y, max_y;
};

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The nodes, and a grid of cells as wide as the merge distance over them, so that the first
// node near a point is found without looking at every node; the steps still count every
// node the rule compares, in creation order.
class NodeIndex {
 public:
  // The index of the first node closer than the merge distance to `p`, or the node count.
  std::size_t first_near(const Point& p, const std::vector<JunctionNode>& nodes) const {
    std::size_t first = nodes.size();
    const auto [cx, cy] = cell(p);
    // Two points closer than one cell width lie at most one cell apart in x and in y, so these
    // nine cells hold all possible matches.
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        auto found = cells_.find(key(cx + dx, cy + dy));
        if (found == cells_.end()) continue;
        // The cells are not visited in creation order, so the smallest index is kept. The distance
        // test also drops entries of another cell that happens to share the key.
        for (std::size_t index : found->second)
          if (index < first && std::hypot(nodes[index].q.x - p.x, nodes[index].q.y - p.y) < kSameNode) first = index;
      }
    return first;
  }
  void add(const Point& p, std::size_t index) {
    const auto [cx, cy] = cell(p);
    cells_[key(cx, cy)].push_back(index);
  }

 private:
  static std::pair<std::int64_t, std::int64_t> cell(const Point& p) {
    return {static_cast<std::int64_t>(std::floor(p.x / kSameNode)), static_cast<std::int64_t>(std::floor(p.y / kSameNode))};
  }
  static std::uint64_t key(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
  }
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
};

}  // namespace

FrameResult<std::vector<JunctionNode>> find_path_junctions(std::span<const Ring* const> paths, bool with_hits,
                                                           FrameWorkBudget& budget) {
  std::vector<SweepSegment> segments;
  for (std::size_t index = 0; index < paths.size(); ++index) {
    const Ring& points = *paths[index];
    double arc = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      if (auto step = budget.tick(); !step) return std::unexpected(step.error());
      const Point& a = points[i];
      const Point& b = points[i + 1];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      if (length > kLeastEdge)
        segments.push_back({a, b, index, length, arc, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y),
                            std::max(a.y, b.y)});
      // Edges too short for the sweep still add their length, so later arc positions stay true to
      // the whole path.
      arc += length;
    }
  }
  // Ascending min_x lets a segment be dropped for good once it ends left of the current one. The
  // stable sort keeps equal starts in input order, which fixes the order in which nodes are
  // created.
  std::ranges::stable_sort(segments, {}, &SweepSegment::min_x);

  std::vector<JunctionNode> nodes;
  NodeIndex index;
  std::size_t output = 0;  // nodes and hits
  auto add_hit = [&](JunctionNode& node, std::size_t path, double pos) -> FrameStatus {
    std::uint64_t compared = 0;
    bool known = false;
    for (const JunctionHit& hit : node.hits) {
      ++compared;
      // A path may run through one node several times: positions at least kSameNode apart along it
      // count as separate hits.
      if (hit.index == path && std::fabs(hit.pos - pos) < kSameNode) {
        known = true;
        break;
      }
    }
    if (auto step = budget.tick(compared); !step) return step;
    if (known) return {};
    if (++output > kMaxFeatureOutput) return std::unexpected(std::string("Feature junction output limit"));
    node.hits.push_back({path, pos});
    return {};
  };

  // The pointers stay valid because segments is not changed after the sort.
  std::vector<const SweepSegment*> active;
  for (const SweepSegment& segment : segments) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    const std::size_t examined = active.size();
    std::erase_if(active, [&](const SweepSegment* other) { return other->max_x < segment.min_x - kSweepTolerance; });
    if (auto step = budget.tick(examined + active.size()); !step) return std::unexpected(step.error());
    const double d1x = segment.b.x - segment.a.x;
    const double d1y = segment.b.y - segment.a.y;
    for (const SweepSegment* other : active) {
      if (other->path == segment.path) continue;
      if (segment.min_y > other->max_y + kSweepTolerance || other->min_y > segment.max_y + kSweepTolerance) continue;
      const double d2x = other->b.x - other->a.x;
      const double d2y = other->b.y - other->a.y;
      const double c = cross(d1x, d1y, d2x, d2y);
      // c is the product of both lengths and the sine of the angle between them, so nearly
      // parallel pairs are skipped before the division by c. Two strokes lying along each other
      // give no node from this pair.
      if (std::fabs(c) < 1e-8 * segment.length * other->length) continue;
      const double rx = other->a.x - segment.a.x;
      const double ry = other->a.y - segment.a.y;
      // With this segment from (0,0) to (10,0) and the other from (4,-2) to (4,6), c is 80, t is
      // 32/80 = 0.4 and u is 20/80 = 0.25, so they cross at (4,0).
      const double t = cross(rx, ry, d2x, d2y) / c;
      const double u = cross(rx, ry, d1x, d1y) / c;
      if (t < -kSweepTolerance || t > 1 + kSweepTolerance || u < -kSweepTolerance || u > 1 + kSweepTolerance) continue;
      const double along = std::clamp(t, 0.0, 1.0);
      const Point crossing{segment.a.x + d1x * along, segment.a.y + d1y * along};
      const std::size_t near = index.first_near(crossing, nodes);
      if (auto step = budget.tick(near == nodes.size() ? nodes.size() : near + 1); !step)
        return std::unexpected(step.error());
      if (near == nodes.size()) {
        if (nodes.size() >= kMaxFeatureOutput) return std::unexpected(std::string("Frame feature output limit"));
        ++output;
        nodes.push_back({crossing, {}});
        // near still holds the count from before the push, which is the index of the new node.
        index.add(crossing, near);
      }
      if (!with_hits) continue;
      JunctionNode& node = nodes[near];
      if (auto hit = add_hit(node, segment.path, segment.start + along * segment.length); !hit)
        return std::unexpected(hit.error());
      if (auto hit = add_hit(node, other->path, other->start + std::clamp(u, 0.0, 1.0) * other->length); !hit)
        return std::unexpected(hit.error());
    }
    active.push_back(&segment);
  }
  return nodes;
}

}  // namespace brennholt::frames
