/*
 * Cuts centre lines at a face, keeps the parts beyond it as pieces, and links their ends into a
 * graph returned as separate runs. build_frame_graph checks the input, builds a RingSpanTree per
 * letter ring and clips the lines, then hands trees and pieces to GraphBuilder. There attach
 * handles one end at a time and may add vertices, split marks and connectors, which later ends
 * already see. Runs are cut out after the last end is done, because inserted vertices shift the
 * indices. All steps draw on the caller's budget.
 */
#include "frames/frame_graph.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "frames/ring_clearance.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxLines = 10'000;
constexpr std::uint64_t kMaxLinePoints = 500'000;
constexpr std::uint64_t kMaxPolygonPoints = 200'000;
constexpr double kMaxWidth = 1'000;
constexpr std::size_t kLeafEdges = 8;
constexpr double kSamePoint = 0.001;
constexpr double kShortestPiece = 0.01;
constexpr double kNearReach = 0.6;      // ends this near join whatever their direction
constexpr double kAheadCosine = 0.3;    // beyond it the candidate must lie ahead of the end

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

bool valid_input(const models::frame_traces::Prepare& prepare, double face_y) {
  // These totals run across all lines and all rings. Lines may be missing or have fewer than two
  // points, which simply gives no pieces, but the letter needs at least one ring.
  std::uint64_t line_points = 0, polygon_points = 0;
  return prepare.lines.size() <= kMaxLines &&
         std::ranges::all_of(prepare.lines, [&](const Ring& line) {
           return count_valid_points(line, line_points, kMaxLinePoints);
         }) &&
         !prepare.polys.empty() &&
         std::ranges::all_of(prepare.polys, [&](const Ring& ring) {
           return ring.size() >= 3 && count_valid_points(ring, polygon_points, kMaxPolygonPoints);
         }) &&
         std::isfinite(prepare.width) && prepare.width > 0 && prepare.width <= kMaxWidth &&
         (prepare.sign == 1 || prepare.sign == -1) && valid_frame_coordinate(face_y);
}

// A binary tree over a ring's edges by height, so that a horizontal ray meets only the
// leaves whose height range holds it.
class RingSpanTree {
 public:
  static FrameResult<RingSpanTree> build(const Ring& ring, FrameWorkBudget& budget) {
    RingSpanTree tree;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (auto step = frame_graph_work_tick(budget); !step) return std::unexpected(step.error());
      // Edge i joins point i to the one before it, and edge 0 closes the ring with the last point.
      tree.edges_.push_back({ring[i], ring[i == 0 ? n - 1 : i - 1]});
    }
    if (auto root = tree.build_node(0, n, budget); !root) return std::unexpected(root.error());
    return tree;
  }

  // Odd parity of the edges a ray to the left of the point crosses: inside.
  FrameResult<bool> contains(const Point& p, FrameWorkBudget& budget) const {
    auto parity = crossing_parity(0, p, budget);
    if (!parity) return std::unexpected(parity.error());
    return *parity;
  }

 private:
  struct Edge {
    Point p1, p2;
  };
  // Covers the edges from first to first + count, with the range of heights they span. The root
  // has index 0 and is nobody's child, so 0 can mark a missing child.
  struct Node {
    double least_y, greatest_y;
    std::size_t first, count;
    std::size_t children[2] = {0, 0};  // none for a leaf
  };

  // Adds a node for a stretch of edges and halves the stretch until at most 8 remain. Halving by
  // count keeps the recursion shallow: 200,000 edges need 15 levels below the root, whatever the
  // ring's form.
  FrameResult<std::size_t> build_node(std::size_t first, std::size_t count, FrameWorkBudget& budget) {
    if (auto step = frame_graph_work_tick(budget, count); !step) return std::unexpected(step.error());
    const auto begin = edges_.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    double least = INFINITY, greatest = -INFINITY;
    for (auto e = begin; e != end; ++e) {
      least = std::min({least, e->p1.y, e->p2.y});
      greatest = std::max({greatest, e->p1.y, e->p2.y});
    }
    const std::size_t index = nodes_.size();
    nodes_.push_back({least, greatest, first, count});
    if (count <= kLeafEdges) return index;
    // Sorting by the sum of the end heights puts edges of similar height together. It moves edges
    // only within this node's stretch, so the stretches of nodes built earlier still hold the same
    // edges.
    std::stable_sort(begin, end, [](const Edge& a, const Edge& b) { return a.p1.y + a.p2.y < b.p1.y + b.p2.y; });
    if (auto step = frame_graph_work_tick(budget); !step) return std::unexpected(step.error());
    const std::size_t half = count / 2;
    auto left = build_node(first, half, budget);
    if (!left) return left;
    auto right = build_node(first + half, count - half, budget);
    if (!right) return right;
    // The node is looked up again by index, since building the children can reallocate the vector
    // and would leave an earlier reference dangling.
    nodes_[index].children[0] = *left;
    nodes_[index].children[1] = *right;
    return index;
  }

  FrameResult<bool> crossing_parity(std::size_t index, const Point& p, FrameWorkBudget& budget) const {
    if (auto step = frame_graph_work_tick(budget); !step) return std::unexpected(step.error());
    const Node& node = nodes_[index];
    // The upper bound is excluded to match the edge test below, under which no edge in this node
    // can count at its greatest height.
    if (p.y < node.least_y || p.y >= node.greatest_y) return false;
    if (node.children[0] != 0) {
      auto left = crossing_parity(node.children[0], p, budget);
      if (!left) return left;
      auto right = crossing_parity(node.children[1], p, budget);
      if (!right) return right;
      // The halves share no edge, so the total is odd exactly when one of them is odd. Both are
      // visited because their height ranges can overlap.
      return *left != *right;
    }
    if (auto step = frame_graph_work_tick(budget, node.count); !step) return std::unexpected(step.error());
    bool odd = false;
    for (std::size_t e = node.first; e < node.first + node.count; ++e) {
      const auto& [p1, p2] = edges_[e];
      // An edge from height 0 to 10 counts at 0 but not at 10, so a corner passed between two
      // rising edges counts once. Level edges fail the first test, which also keeps the division
      // from meeting zero. A crossing counts if it lies at a larger x than the point.
      if ((p.y < p1.y) != (p.y < p2.y) && p.x < (p.y - p1.y) * (p2.x - p1.x) / (p2.y - p1.y) + p1.x) odd = !odd;
    }
    return odd;
  }

  std::vector<Edge> edges_;
  std::vector<Node> nodes_;
};

// A polyline with the vertex indices at which it is to be cut. The marks hold no duplicates and
// include the first and last vertex.
struct Piece {
  Ring points;
  std::vector<std::size_t> splits;  // ascending
};

// The parts of the lines beyond the face.
FrameResult<std::vector<Piece>> clip_lines_beyond_face(const Rings& lines, double face_y, int sign,
                                                       FrameWorkBudget& budget) {
  std::vector<Piece> pieces;
  Ring current;
  // Neighbouring segments both offer their shared point, and the distance test drops the repeat.
  auto append = [&current](const Point& p) {
    if (current.empty() || frame_distance(current.back(), p) > kSamePoint) current.push_back(p);
  };
  auto finish = [&] {
    double length = 0;
    for (std::size_t i = 1; i < current.size(); ++i) length += frame_distance(current[i - 1], current[i]);
    // Leftovers of one point or at most 0.01 in length vanish here. The clear afterwards is needed
    // even after the move, which leaves the vector in an unspecified state.
    if (current.size() >= 2 && length > kShortestPiece) pieces.push_back({std::move(current), {}});
    current.clear();
  };
  for (const Ring& line : lines) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      if (auto step = frame_graph_work_tick(budget); !step) return std::unexpected(step.error());
      const Point& p1 = line[i];
      const Point& p2 = line[i + 1];
      // Positive values lie beyond the face: larger y for sign 1, smaller y for sign −1. A point
      // exactly on the face counts as beyond.
      const double a = (p1.y - face_y) * sign;
      const double b = (p2.y - face_y) * sign;
      auto face_crossing = [&] {
        // Called only with the ends on different sides, so a − b is not zero. With a = 4 and b =
        // −12, t is 0.25, a quarter of the way from p1.
        const double t = a / (a - b);
        return Point{p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t};
      };
      if (a >= 0 && b >= 0) {
        append(p1);
        append(p2);
      } else if (a >= 0) {
        append(p1);
        append(face_crossing());
        finish();
      } else if (b >= 0) {
        append(face_crossing());
        append(p2);
      } else {
        finish();
      }
    }
    finish();
  }
  // Marks are set once the points are final; until another end joins, a piece is a single run.
  for (Piece& piece : pieces) piece.splits = {0, piece.points.size() - 1};
  return pieces;
}

// Joins piece ends and then cuts the pieces into runs. It refers to the request and the budget
// without owning them, so both must outlive it. One builder serves one run, as the connectors pile
// up in it and are moved out at the end.
class GraphBuilder {
 public:
  GraphBuilder(const models::frame_traces::Prepare& prepare, std::vector<RingSpanTree> trees,
               FrameWorkBudget& budget)
      : prepare_(prepare), trees_(std::move(trees)), budget_(budget) {}

  FrameResult<std::vector<Ring>> run(std::vector<Piece> pieces) {
    pieces_ = std::move(pieces);
    // The piece list keeps its size during this loop, and new vertices go between existing ones,
    // so the first and last point of a piece remain its ends.
    for (std::size_t f = 0; f < pieces_.size(); ++f)
      for (bool at_start : {true, false})
        if (auto done = attach(f, at_start); !done) return std::unexpected(done.error());
    std::vector<Ring> runs;
    for (const Piece& piece : pieces_) {
      for (std::size_t s = 0; s + 1 < piece.splits.size(); ++s) {
        if (auto step = frame_graph_work_tick(budget_); !step) return std::unexpected(step.error());
        const auto first = piece.points.begin() + static_cast<std::ptrdiff_t>(piece.splits[s]);
        // The vertex at a mark belongs to both runs: marks 0, 3, 7 give points 0 to 3 and 3 to 7.
        // The + 1 is there because the end iterator is exclusive.
        const auto last = piece.points.begin() + static_cast<std::ptrdiff_t>(piece.splits[s + 1]) + 1;
        runs.emplace_back(first, last);
      }
    }
    std::ranges::move(connectors_, std::back_inserter(runs));
    if (auto step = frame_graph_work_tick(budget_); !step) return std::unexpected(step.error());
    return runs;
  }

 private:
  // The nearest point q on a segment of another piece. The segment ends at vertex k, and t runs
  // from 0 at vertex k − 1 to 1 at vertex k. Indices are kept instead of references because the
  // target's points may change afterwards.
  struct Candidate {
    double distance;
    double t;
    std::size_t k;
    std::size_t piece;
    Point q;
  };

  // Ring 0 is taken as the outer outline and later rings as holes, so the order of the rings
  // matters. A failed lookup is passed on as an error, not as outside.
  FrameResult<bool> inside_letter(const Point& p) {
    auto outer = trees_[0].contains(p, budget_);
    if (!outer || !*outer) return outer;
    for (std::size_t h = 1; h < trees_.size(); ++h) {
      auto in_hole = trees_[h].contains(p, budget_);
      if (!in_hole) return in_hole;
      if (*in_hole) return false;
    }
    return true;
  }

  // Whether the straight connection from `end` to `q` stays inside the letter.
  FrameResult<bool> connection_inside(const Point& end, const Point& q, double distance) {
    // Samples lie at most 1 apart and include both ends: a distance of 2.4 gives 3 intervals of
    // 0.8. The minimum of 1 avoids dividing by zero when the points coincide.
    const auto n = static_cast<std::size_t>(std::max(std::ceil(distance), 1.0));
    for (std::size_t i = 0; i <= n; ++i) {
      if (auto step = frame_graph_work_tick(budget_); !step) return std::unexpected(step.error());
      const double s = static_cast<double>(i) / static_cast<double>(n);
      auto inside = inside_letter({end.x + (q.x - end.x) * s, end.y + (q.y - end.y) * s});
      if (!inside || !*inside) return inside;
    }
    return true;
  }

  // Links one end of piece f to the closest acceptable point on another piece. Finding none is a
  // success and leaves the end loose.
  FrameStatus attach(std::size_t f, bool at_start) {
    const Ring& own = pieces_[f].points;
    const Point end = at_start ? own.front() : own.back();
    const Point neighbour = at_start ? own[1] : own[own.size() - 2];
    auto clearance = ring_clearance(end, prepare_.polys, budget_);
    if (!clearance) return std::unexpected(clearance.error());
    // The reach grows with the distance from the end to the letter's outline, but stays between
    // 0.6 and twice the width, or at 0.6 if that is larger. For width 10, a clearance of 8 gives
    // 12 and one of 20 gives 20, not 30.
    const double reach = std::max(kNearReach, std::min(2 * prepare_.width, std::max(kNearReach, 1.5 * *clearance)));
    const Point d{end.x - neighbour.x, end.y - neighbour.y};
    const double d_length = std::hypot(d.x, d.y);
    std::optional<Candidate> best;
    for (std::size_t g = 0; g < pieces_.size(); ++g) {
      if (g == f) continue;
      const Ring& points = pieces_[g].points;
      for (std::size_t k = 1; k < points.size(); ++k) {
        if (auto step = frame_graph_work_tick(budget_); !step) return step;
        const Point& p0 = points[k - 1];
        const Point& p1 = points[k];
        const double vx = p1.x - p0.x, vy = p1.y - p0.y;
        const double length2 = vx * vx + vy * vy;
        // The projection is clamped to the segment, and a segment of no length uses its first
        // point instead of dividing by zero.
        const double t = length2 == 0 ? 0 : std::clamp(((end.x - p0.x) * vx + (end.y - p0.y) * vy) / length2, 0.0, 1.0);
        const Point q{p0.x + vx * t, p0.y + vy * t};
        const double distance = frame_distance(end, q);
        if (distance > reach) continue;
        // On a tie the earlier candidate stays. Testing this before the sampling below saves the
        // costly inside check for points that could not win.
        if (best && best->distance <= distance) continue;
        // Here d points outwards along the stroke. A cosine below 0.3, an angle of more than about
        // 72.5 degrees, rules a farther point out.
        if (distance > kNearReach && d.x * (q.x - end.x) + d.y * (q.y - end.y) < kAheadCosine * distance * d_length)
          continue;
        auto inside = connection_inside(end, q, distance);
        if (!inside) return std::unexpected(inside.error());
        if (*inside) best = Candidate{distance, t, k, g, q};
      }
    }
    if (!best) return {};
    Piece& target = pieces_[best->piece];
    std::size_t vertex = best->k;
    // A hit practically on a segment end reuses that vertex, so no second vertex is placed on top
    // of it.
    if (best->t < 1e-6) {
      vertex = best->k - 1;
    } else if (best->t < 0.999999) {
      target.points.insert(target.points.begin() + static_cast<std::ptrdiff_t>(best->k), best->q);
      // Marks at or behind the new vertex move up by one. With marks 0, 4 and k = 2 they become 0,
      // 5, and the insertion below makes them 0, 2, 5.
      for (std::size_t& split : target.splits)
        if (split >= best->k) ++split;
    }
    // The mark goes in sorted and only if absent, because a repeated mark would cut out a run of a
    // single point.
    if (auto at = std::ranges::lower_bound(target.splits, vertex); at == target.splits.end() || *at != vertex)
      target.splits.insert(at, vertex);
    // An end already on the target needs the split but no connector. Otherwise the connector ends
    // at the stored vertex, so it shares that exact point with the target's runs.
    if (best->distance > kSamePoint) connectors_.push_back({end, target.points[vertex]});
    return {};
  }

  const models::frame_traces::Prepare& prepare_;
  std::vector<RingSpanTree> trees_;
  FrameWorkBudget& budget_;
  std::vector<Piece> pieces_;
  std::vector<Ring> connectors_;
};

}  // namespace

FrameResult<std::vector<Ring>> build_frame_graph(const models::frame_traces::Prepare& prepare, double face_y,
                                                 FrameWorkBudget& budget) {
  if (auto step = frame_graph_work_tick(budget); !step) return std::unexpected(step.error());
  if (!valid_input(prepare, face_y)) return fault("Invalid frame graph input");
  std::vector<RingSpanTree> trees;
  // The trees keep the order of the rings, on which the builder relies to tell the outline from
  // the holes.
  for (const Ring& ring : prepare.polys) {
    auto tree = RingSpanTree::build(ring, budget);
    if (!tree) return std::unexpected(tree.error());
    trees.push_back(std::move(*tree));
  }
  auto pieces = clip_lines_beyond_face(prepare.lines, face_y, prepare.sign, budget);
  if (!pieces) return std::unexpected(pieces.error());
  return GraphBuilder(prepare, std::move(trees), budget).run(std::move(*pieces));
}

}  // namespace brennholt::frames
