/*
 * Keeps a hazard table and a quadtree in step and answers from them whether a shape collides.
 * Registration enters a hazard in the table first, because the tree's record needs its key;
 * removal takes it out of the tree first and then the table. Polygon queries start at the deepest
 * node that contains the shape's box, test edges there, and test containment last. Snapshots hold
 * the dynamic hazards alone, and restoring one applies just the differences.
 */
#include "tivver/collision_detection/cde.hpp"

#include <algorithm>
#include <utility>

#include "tivver/util/fatal_error.hpp"

namespace tivver::collision_detection {

namespace {

constexpr std::string_view kNotRegistered = "Cannot deregister hazard that is not registered";

// Outlines of this many edges are tested in runs of kRunLength consecutive edges.
constexpr std::size_t kRunsFrom = 256;
constexpr std::size_t kRunLength = 16;

}  // namespace

CDE CDE::create(const geometry::Rect& root_rect, std::vector<Hazard> static_hazards,
                const CDEConfig& config) {
  CDE cde;
  cde.config_ = config;
  cde.quadtree_ =
      QTNode::create(root_rect, config.quadtree_depth, config.partial_edge_threshold);
  for (Hazard& hazard : static_hazards) cde.register_hazard(std::move(hazard));
  // The search runs after registration because the exterior has a key only once it is in the
  // table. Collection later reports that key for shapes whose box leaves the root.
  const auto exterior = cde.hazard_table_.find_if(
      [](const Hazard& h) { return h.entity.kind == HazardKind::exterior; });
  if (!exterior) fatal_error("No exterior hazard registered in the CDE");
  cde.exterior_key_ = *exterior;
  return cde;
}

HazardKey CDE::register_hazard(Hazard hazard) {
  const HazardKey key = hazard_table_.insert(std::move(hazard));
  // The record is built from the table's entry, since the argument has been moved from. It starts
  // with the root's rectangle, as the tree is entered at the root.
  QTHazard record = whole_hazard_record(key, hazard_table_.at(key));
  record.rect = quadtree_.rect;
  // The namespace is spelled out because the member function of the same name would otherwise hide
  // the free one.
  collision_detection::register_hazard(quadtree_, std::move(record), hazard_table_);
  return key;
}

void CDE::deregister_item(const HazardEntity& entity) {
  const auto key = hazard_table_.find_if([&](const Hazard& h) {
    // The kind check keeps static hazards out of reach: passing the exterior's entity ends in the
    // fatal error even though it is registered.
    return h.entity.kind == HazardKind::placed_item && h.entity == entity;
  });
  if (!key) fatal_error(kNotRegistered);
  deregister_hazard(quadtree_, *key);
  hazard_table_.remove(*key);
}

CDESnapshot CDE::snapshot() const {
  CDESnapshot snapshot;
  hazard_table_.for_each([&](HazardKey, const Hazard& h) {
    if (h.dynamic) snapshot.dynamic_hazards.push_back(h);
  });
  return snapshot;
}

void CDE::restore(const CDESnapshot& snapshot) {
  struct Current {
    HazardKey key;
    const HazardEntity* entity;
  };
  // These entries point into the hazard table, so all matching is finished before the table is
  // changed below.
  std::vector<Current> current;
  hazard_table_.for_each([&](HazardKey key, const Hazard& h) {
    if (h.dynamic) current.push_back({key, &h.entity});
  });

  std::vector<const Hazard*> to_register;
  for (const Hazard& wanted : snapshot.dynamic_hazards) {
    const auto same = std::find_if(current.begin(), current.end(),
                                   [&](const Current& c) { return *c.entity == wanted.entity; });
    // Each match is taken out of the list by overwriting it with the last entry, so one registered
    // hazard satisfies one wanted hazard, and what remains at the end is stale. This changes the
    // order of the list, which the matching does not depend on.
    if (same == current.end()) {
      to_register.push_back(&wanted);
    } else {
      *same = current.back();
      current.pop_back();
    }
  }

  for (const Current& stale : current) {
    deregister_hazard(quadtree_, stale.key);
    if (!hazard_table_.remove(stale.key)) fatal_error(kNotRegistered);
  }
  for (const Hazard* hazard : to_register) register_hazard(*hazard);
}

bool CDE::within_root(const geometry::Rect& box) const {
  const geometry::Rect& root = quadtree_.rect;
  // A NaN coordinate makes a comparison false, so such a box counts as outside.
  return root.x_min <= box.x_min && root.y_min <= box.y_min && box.x_max <= root.x_max &&
         box.y_max <= root.y_max;
}

bool CDE::detect_poly_collision(const geometry::SimplePolygon& shape,
                                std::optional<HazardKey> ignored) const {
  // A box that leaves the root is a collision at once, so the search below can rely on a node that
  // contains the whole box.
  if (!within_root(shape.bbox())) return true;
  const QTNode& virtual_root = find_containing_node(shape.bbox());
  // A detailed outline (a traced logo of tens of thousands of edges) is tested run by run:
  // a run whose box reaches no hazard cannot touch one, and most of an outline lies among
  // free cells. The answer is the same; only the number of edges walked changes.
  const std::vector<geometry::Point>& points = shape.points();
  const std::size_t n = points.size();
  // Below 256 points a single run covers the outline and the box test is skipped. With 300 points
  // there are 18 runs of 16 edges and a last one of 12.
  const std::size_t run = n >= kRunsFrom ? kRunLength : n;
  for (std::size_t first = 0; first < n; first += run) {
    const std::size_t end = std::min(n, first + run);
    if (run < n) {
      quadtree_detail::Box box{points[first].x, points[first].y, points[first].x, points[first].y};
      // The bound is inclusive because the run's last edge ends at point end; for the final run
      // that point is the first one again. Leaving it out could make the box miss part of that
      // edge and skip a real collision.
      for (std::size_t i = first + 1; i <= end; ++i) {
        const geometry::Point p = points[i == n ? 0 : i];
        box = {std::min(box.x_min, p.x), std::min(box.y_min, p.y), std::max(box.x_max, p.x),
               std::max(box.y_max, p.y)};
      }
      if (!box_reaches_hazard(virtual_root, box, ignored)) continue;
    }
    for (std::size_t i = first; i < end; ++i) {
      if (collides_edge(virtual_root, {points[i], points[i + 1 == n ? 0 : i + 1]}, ignored) != nullptr) {
        return true;
      }
    }
  }
  // A shape lying wholly inside a hazard, or around one, crosses no edge, so only this last test
  // can find it.
  return containment_test(virtual_root, shape, ignored);
}

bool CDE::containment_test(const QTNode& node, const geometry::SimplePolygon& shape,
                           std::optional<HazardKey> ignored) const {
  for (const QTHazard& record : node.hazards) {
    if (ignored && record.hazard_key == *ignored) continue;
    // An entire hazard covers the whole node, and the node contains the shape, so the edge tests
    // must already have hit it. The ignored hazard is skipped first because those tests pass over
    // it as well.
    if (record.presence == HazardPresence::entire) {
      fatal_error(
          "Entire hazards in the virtual root should have been caught by the edge intersection "
          "tests");
    }
    if (record.presence == HazardPresence::partial && contains_by_key(record, shape)) {
      return true;
    }
  }
  return false;
}

bool CDE::detect_surrogate_collision(const geometry::SPSurrogate& surrogate) const {
  // Poles and piers are searched from the root, and the first hit ends the query. False does not
  // prove the position free, since the outline itself is not tested.
  for (const geometry::Circle& pole : surrogate.fail_fast_poles()) {
    if (circle_collides(pole)) return true;
  }
  for (const geometry::Edge& pier : surrogate.piers) {
    if (segment_collides(pier)) return true;
  }
  return false;
}

}  // namespace tivver::collision_detection
