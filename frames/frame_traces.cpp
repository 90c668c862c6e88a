/*
 * Turns the runs of each item into a graph and reports, for each part attached to the rail's face,
 * its paths and how far they lead. The first loop checks the items and obtains their runs, given
 * or built; the second builds one ItemGraph per item and walks it. `build` must come before
 * `walk`, and a graph serves a single walk because its visited marks are not reset. The graph
 * points into the list of runs, which must stay unchanged meanwhile. The work budget and the point
 * total span all items, and an error discards the answers so far.
 */
#include "frames/frame_traces.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string>

#include "frames/frame_graph.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxItems = 20'000;
constexpr std::uint64_t kMaxPoints = 1'000'000;
constexpr double kSameNode = 0.6;
constexpr double kOnFace = 0.01;

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

// Stops at the largest value instead of wrapping, so that a huge sum cannot slip under a limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t point_count(const Rings& rings) {
  std::uint64_t count = 0;
  for (const Ring& ring : rings) count = saturating_add(count, ring.size());
  return count;
}

struct Node {
  Point at;
  std::vector<std::size_t> edges;  // in the order they were added
};

// `points` is borrowed from the item's runs. `start` is the node of its first point and `end` that
// of its last, which tells a path whether to read the points forwards or backwards.
struct Edge {
  const Ring* points;
  std::size_t start, end;
  double length;
};

class ItemGraph {
 public:
  ItemGraph(const Rings& runs, FrameWorkBudget& budget) : budget_(budget) {
    for (const Ring& run : runs) runs_.push_back(&run);
  }

  // Nodes and edges are numbered in the order of the runs, and that order decides which root is
  // walked first and how the paths are listed.
  FrameStatus build() {
    for (const Ring* run : runs_) {
      auto start = node_of(run->front());
      if (!start) return std::unexpected(start.error());
      auto end = node_of(run->back());
      if (!end) return std::unexpected(end.error());
      // A run whose ends fall on one node, such as a closed loop, is left out. Each edge thus has
      // two different ends, and trace_path can tell its direction by comparing `start` with the
      // current node.
      if (*start == *end) continue;
      const std::size_t index = edges_.size();
      edges_.push_back({run, *start, *end, polyline_length(*run)});
      nodes_[*start].edges.push_back(index);
      nodes_[*end].edges.push_back(index);
    }
    visited_.assign(edges_.size(), false);
    return {};
  }

  FrameResult<std::vector<TraceResult>> walk(double face_y, const models::frame_traces::Rail& rail) {
    std::vector<TraceResult> components;
    for (std::size_t root = 0; root < nodes_.size(); ++root) {
      const Point& at = nodes_[root].at;
      // Roots lie on the face and within the rail's width. A later root in a part already walked
      // finds no open edge and yields no component, so a connected part is reported once.
      if (!(std::fabs(at.y - face_y) < kOnFace && rail.left <= at.x && at.x <= rail.right)) continue;
      TraceResult component;
      std::deque<std::pair<std::size_t, double>> queue{{root, 0.0}};
      while (!queue.empty()) {
        // Copied, because pop_front destroys the queue's entry.
        const auto [from, distance] = queue.front();
        queue.pop_front();
        for (std::size_t i = 0; i < nodes_[from].edges.size(); ++i) {
          if (auto step = frame_trace_work_tick(budget_); !step) return std::unexpected(step.error());
          const std::size_t edge = nodes_[from].edges[i];
          if (visited_[edge]) continue;
          auto traced = trace_path(from, edge, distance, face_y, queue);
          if (!traced) return std::unexpected(traced.error());
          // An edge of length 5 that forks into 3 and 4 gives paths ending at 5, 8 and 9, so the
          // maximum is 9. Distances follow the way the walk took, which on a loop need not be the
          // shortest.
          component.maximum = std::max(component.maximum, traced->second);
          component.paths.push_back(std::move(traced->first));
        }
      }
      if (!component.paths.empty()) components.push_back(std::move(component));
    }
    return components;
  }

 private:
  // The first node within reach of the point, in creation order, or a new one.
  FrameResult<std::size_t> node_of(const Point& p) {
    // Points are compared with a node's first point, which does not move: x positions 0, 0.5 and
    // 1.0 in turn give two nodes, since 1.0 is measured from 0.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      if (auto step = frame_trace_work_tick(budget_); !step) return std::unexpected(step.error());
      if (frame_distance(nodes_[i].at, p) < kSameNode) return i;
    }
    nodes_.push_back({p, {}});
    return nodes_.size() - 1;
  }

  std::vector<std::size_t> unvisited_edges_at(std::size_t node) const {
    std::vector<std::size_t> found;
    for (std::size_t edge : nodes_[node].edges)
      if (!visited_[edge]) found.push_back(edge);
    return found;
  }

  // A path from `from` along `edge` and on through nodes with one way on, with its distance.
  FrameResult<std::pair<Ring, double>> trace_path(std::size_t from, std::size_t edge, double distance, double face_y,
                                                  std::deque<std::pair<std::size_t, double>>& queue) {
    Ring path{nodes_[from].at};
    std::size_t current = from;
    for (;;) {
      if (auto step = frame_trace_work_tick(budget_); !step) return std::unexpected(step.error());
      visited_[edge] = true;
      const Edge& e = edges_[edge];
      const Ring& points = *e.points;
      // The first point of the edge as read is skipped, since the path already ends at that node.
      // This needs runs of at least two points.
      if (e.start == current) path.insert(path.end(), points.begin() + 1, points.end());
      else path.insert(path.end(), points.rbegin() + 1, points.rend());
      const std::size_t next = e.start == current ? e.end : e.start;
      distance += e.length;
      const std::vector<std::size_t> open = unvisited_edges_at(next);
      // The path goes on only through a plain bend: two edges, one still open, and off the face.
      // Forks, dead ends and nodes on the face end it.
      if (nodes_[next].edges.size() == 2 && open.size() == 1 && std::fabs(nodes_[next].at.y - face_y) >= kOnFace) {
        current = next;
        edge = open.front();
        continue;
      }
      // Open edges at the end become paths of their own, starting from this distance. A node may
      // be queued more than once; the visited marks make the repeat harmless.
      if (!open.empty()) queue.emplace_back(next, distance);
      return std::pair{std::move(path), distance};
    }
  }

  FrameWorkBudget& budget_;
  std::vector<const Ring*> runs_;
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::vector<bool> visited_;
};

}  // namespace

double polyline_length(const Ring& points) {
  double length = 0;
  for (std::size_t i = 1; i < points.size(); ++i) length += frame_distance(points[i - 1], points[i]);
  return length;
}

FrameResult<std::vector<std::vector<TraceResult>>> run_frame_traces(const models::frame_traces::Request& request,
                                                                    const std::atomic<bool>& stop) {
  if (stop.load(std::memory_order_relaxed)) return fault(kStoppedText);
  if (request.items.size() > kMaxItems) return fault("Frame trace item limit");
  FrameWorkBudget budget(stop, 1);
  std::uint64_t total = 0;
  std::vector<Rings> runs(request.items.size());
  for (std::size_t n = 0; n < request.items.size(); ++n) {
    const auto& item = request.items[n];
    if (!valid_frame_coordinate(item.y) || !valid_frame_coordinate(item.rail.left) ||
        !valid_frame_coordinate(item.rail.right) || item.rail.left > item.rail.right)
      return fault("Invalid frame trace rail");
    if (item.prepare) {
      if (!item.runs.empty()) return fault("Ambiguous frame graph input");
      // A letter's own points count here and the runs built from it count again below: 300 points
      // that yield runs of 40 add 340 to the total.
      total = saturating_add(total, saturating_add(point_count(item.prepare->lines), point_count(item.prepare->polys)));
      if (total > kMaxPoints) return fault("Frame graph batch limit");
      auto built = build_frame_graph(*item.prepare, item.y, budget);
      if (!built) return std::unexpected(built.error());
      runs[n] = std::move(*built);
    } else {
      runs[n] = item.runs;
    }
    for (const Ring& run : runs[n]) {
      total = saturating_add(total, run.size());
      if (run.size() < 2 || total > kMaxPoints ||
          !std::ranges::all_of(run, [](const Point& p) { return valid_frame_point(p); }))
        return fault("Invalid frame trace points");
    }
  }
  std::vector<std::vector<TraceResult>> answer;
  for (std::size_t n = 0; n < request.items.size(); ++n) {
    ItemGraph graph(runs[n], budget);
    if (auto built = graph.build(); !built) return std::unexpected(built.error());
    auto components = graph.walk(request.items[n].y, request.items[n].rail);
    if (!components) return std::unexpected(components.error());
    answer.push_back(std::move(*components));
  }
  if (auto step = frame_trace_work_tick(budget); !step) return std::unexpected(step.error());
  return answer;
}

}  // namespace brennholt::frames
