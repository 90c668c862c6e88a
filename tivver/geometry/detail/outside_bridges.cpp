#include "tivver/geometry/detail/outside_bridges.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "tivver/geometry/detail/shrinking_outline.hpp"
#include "tivver/geometry/detail/vertex_cells.hpp"

namespace tivver::geometry::detail {

namespace {

// Polls of `stop` between this many units of work (a pair looked at, a bridge taken up).
constexpr std::size_t kWorkBetweenStopChecks = 1024;

struct Bridge {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::size_t span = 0;  // vertices passed going forwards from `from` to `to`
  std::size_t rank = 0;  // where `from` stands in the outline as the passes number it
};

// Heap order: the widest bridge on top, the earliest start on a tie.
bool lower(const Bridge& a, const Bridge& b) {
  return a.span != b.span ? a.span < b.span : a.rank > b.rank;
}

// The bridges found once, by how they stand: candidates in a heap (widest on top, spans
// refreshed as they come up), those whose notch is too large for the present limit, and those
// whose chain up to the vertex before the far end has no clockwise area yet. The last change
// only when a closing ends at that far end, which gives the chain a new last vertex.
class BridgeSearch {
 public:
  BridgeSearch(const SimplePolygon& polygon, const NarrowConcavityCutoff& cutoff, const StopCheck& stop)
      : polygon_(polygon),
        outline_(polygon),
        length_limit_(cutoff.max_distance_ratio * polygon.diameter()),
        area_ratio_(cutoff.max_area_ratio),
        stop_(stop),
        parked_at_(polygon.vertex_count()) {}

  ClosedConcavities run() {
    ClosedConcavities result;
    const bool found = find_bridges();
    while (found && !heap_.empty()) {
      if (should_stop()) break;
      std::pop_heap(heap_.begin(), heap_.end(), lower);
      const Bridge bridge = heap_.back();
      heap_.pop_back();
      const std::size_t span = current_span(bridge);
      if (span == 0) continue;
      if (span != bridge.span) {
        push(bridge.from, bridge.to, span);
        continue;
      }
      if (!still_outside(bridge.from, bridge.to)) continue;
      if (!set_aside(bridge, span)) {
        close(bridge.from, bridge.to);
        ++result.closed;
      }
    }
    result.points = outline_.points_left();
    return result;
  }

 private:
  // Every pair near enough whose bridge leaves both corners outwards and crosses no edge goes
  // into the heap, in the direction that makes it a notch; false when stopped.
  bool find_bridges() {
    if (!(length_limit_ > 0)) return true;
    const double reach = double{length_limit_} * 1.001;
    const VertexCells cells(polygon_.points(), polygon_.bbox(), reach);
    bool stopped = false;
    for (std::uint32_t a = 0; a < outline_.size() && !stopped; ++a) {
      cells.around(a, [&](std::uint32_t b) {
        if (stopped || b <= a) return;
        if (should_stop()) {
          stopped = true;
          return;
        }
        consider_pair(a, b, reach);
      });
    }
    return !stopped;
  }

  void consider_pair(std::uint32_t a, std::uint32_t b, double reach) {
    const Point pa = outline_.point(a);
    const Point pb = outline_.point(b);
    const double dx = double{pa.x} - pb.x;
    const double dy = double{pa.y} - pb.y;
    if (dx * dx + dy * dy > reach * reach) return;
    if (outline_.next(a) == b || outline_.next(b) == a) return;
    if (!outline_.leaves_towards(a, b) || !outline_.leaves_towards(b, a)) return;
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
      const Edge segment = shortened_bridge(outline_.point(from), outline_.point(to));
      if (distance(segment.start, segment.end) > length_limit_) continue;
      if (outline_.crosses_nearby(segment, from) || outline_.crosses_nearby(segment, to)) continue;
      const std::size_t span = outline_.span(from, to);
      if (!(outline_.chain_area(from, to, span) < 0) && !(outline_.notch_area(from, to, span) < 0)) {
        continue;
      }
      if (outline_.crosses(segment)) continue;
      push(from, to, span);
    }
  }

  // 0 when an end is gone or the ends have become neighbours.
  std::size_t current_span(const Bridge& bridge) const {
    if (!outline_.alive(bridge.from) || !outline_.alive(bridge.to)) return 0;
    const std::size_t span = outline_.span(bridge.from, bridge.to);
    return span <= 1 || span + 1 >= outline_.count() ? 0 : span;
  }

  bool still_outside(std::uint32_t from, std::uint32_t to) const {
    return outline_.leaves_towards(from, to) && outline_.leaves_towards(to, from) &&
           !outline_.crosses(shortened_bridge(outline_.point(from), outline_.point(to)));
  }

  // Keeps a bridge that may not be closed now where it can come back from (or drops it when it
  // never can); false when it may be closed.
  bool set_aside(const Bridge& bridge, std::size_t span) {
    const double area = outline_.chain_area(bridge.from, bridge.to, span);
    if (area < 0) {
      if (-area <= area_limit()) return false;
      waiting_.push_back(bridge);
    } else if (outline_.notch_area(bridge.from, bridge.to, span) < 0) {
      parked_at_[bridge.to].push_back(bridge.from);
    }
    return true;
  }

  void close(std::uint32_t from, std::uint32_t to) {
    if (outline_.close(from, to)) rerank();
    // The chains ending just before `to` now end at `from`.
    for (const std::uint32_t start : parked_at_[to]) {
      const std::size_t span = current_span(Bridge{start, to});
      if (span != 0) push(start, to, span);
    }
    parked_at_[to].clear();
    recall_waiting();
  }

  double area_limit() const { return double{area_ratio_} * outline_.area(); }

  void push(std::uint32_t from, std::uint32_t to, std::size_t span) {
    heap_.push_back(Bridge{from, to, span, outline_.rank(from)});
    std::push_heap(heap_.begin(), heap_.end(), lower);
  }

  // The outline starts elsewhere once its first vertex is closed away: ties order anew.
  void rerank() {
    for (Bridge& bridge : heap_) bridge.rank = outline_.rank(bridge.from);
    std::make_heap(heap_.begin(), heap_.end(), lower);
  }

  // A closing grows the area, and with it the limit, and changes the chains around it: a
  // waiting bridge whose notch now fits, or whose chain lost its clockwise area, goes back
  // among the candidates to be sorted again.
  void recall_waiting() {
    std::erase_if(waiting_, [&](const Bridge& bridge) {
      const std::size_t span = current_span(bridge);
      if (span == 0) return true;
      const double area = outline_.chain_area(bridge.from, bridge.to, span);
      if (area < 0 && -area > area_limit()) return false;
      push(bridge.from, bridge.to, span);
      return true;
    });
  }

  // Polls from the first unit of work on.
  bool should_stop() { return work_++ % kWorkBetweenStopChecks == 0 && stop_requested(stop_); }

  const SimplePolygon& polygon_;
  ShrinkingOutline outline_;
  float length_limit_;
  float area_ratio_;
  const StopCheck& stop_;
  std::vector<Bridge> heap_;
  std::vector<Bridge> waiting_;
  std::vector<std::vector<std::uint32_t>> parked_at_;  // starts of parked bridges, by far end
  std::size_t work_ = 0;
};

}  // namespace

ClosedConcavities close_outside_concavities(const SimplePolygon& polygon,
                                            const NarrowConcavityCutoff& cutoff,
                                            const StopCheck& stop) {
  return BridgeSearch(polygon, cutoff, stop).run();
}

}  // namespace tivver::geometry::detail
