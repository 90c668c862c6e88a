/*
 * Maintains the hazard quadtree and answers collision queries on it. Registration files a record
 * in a node and passes constricted copies to its children, splitting leaves on the way;
 * deregistration takes them out again and collapses subtrees that no longer hold a boundary. Both
 * keep Entire records ahead of Partial ones and the partial edge count in step with the records.
 * The queries lean on that order: the first record that counts tells whether a node is empty,
 * fully covered or needs a closer look below.
 */
#include "tivver/collision_detection/quadtree/qt_node.hpp"

#include <algorithm>

#include "tivver/collision_detection/quadtree/quadrant_tests.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::collision_detection {

namespace {

std::array<geometry::Rect, 4> child_rect_values(const QTNode& node) {
  return {node.children[0].rect, node.children[1].rect, node.children[2].rect,
          node.children[3].rect};
}

// Parts with presence none are dropped here, which keeps such records out of the nodes. Needs all
// four children to exist.
void register_in_children(QTNode& node, const QTHazard& record, const HazardTable& table) {
  std::array<QTHazard, 4> parts = constrict(record, child_rect_values(node), table);
  for (std::size_t i = 0; i < 4; ++i) {
    if (parts[i].presence != HazardPresence::none) {
      register_hazard(node.children[i], std::move(parts[i]), table);
    }
  }
}

// Requires level above 0, as the subtraction would otherwise wrap to 255. The record that caused
// the split is not yet in node.hazards, so the caller must still hand it to the children.
void split(QTNode& node, const HazardTable& table) {
  const std::array<geometry::Rect, 4> rects = geometry::quadrants(node.rect);
  node.children.reserve(4);
  for (const geometry::Rect& r : rects) {
    node.children.push_back(
        QTNode::create(r, static_cast<std::uint8_t>(node.level - 1), node.partial_edge_threshold));
  }
  // Entire records go down too: a walk that stops in a child reads just that child's list.
  for (const QTHazard& existing : node.hazards) register_in_children(node, existing, table);
}

// The first record that is not the excluded one: the strongest presence in the node.
const QTHazard* strongest(const QTNode& node, std::optional<HazardKey> excluded) {
  for (const QTHazard& record : node.hazards) {
    if (!excluded || record.hazard_key != *excluded) return &record;
  }
  return nullptr;
}

[[noreturn]] void entire_below_leaf_check() { fatal_error("should have been handled above"); }

// Child visiting order for a circle, by the quadrant that holds its centre.
constexpr std::array<std::array<std::uint8_t, 4>, 4> kCircleOrder = {
    {{0, 1, 3, 2}, {1, 0, 2, 3}, {2, 1, 3, 0}, {3, 0, 2, 1}}};

}  // namespace

// The rect is left unset because register_hazard fills it in for each node it files the record in.
QTHazard whole_hazard_record(HazardKey key, const Hazard& hazard) {
  const geometry::SimplePolygon& shape = *hazard.shape;
  QTHazard record;
  record.presence = HazardPresence::partial;
  record.hazard_key = key;
  record.entity = hazard.entity;
  const auto edges = shape.edges();
  record.partial_edges.assign(edges.begin(), edges.end());
  record.partial_bbox = shape.bbox();
  record.hazard_bbox = shape.bbox();
  return record;
}

void register_hazard(QTNode& node, QTHazard record, const HazardTable& table) {
  // An Entire record does not split a leaf, since all four quadrants would look the same.
  // Splitting comes before the insertion below, otherwise the new record would reach the children
  // twice.
  if (!node.has_children() && node.level > 0 && record.presence == HazardPresence::partial) {
    split(node, table);
  }
  if (node.has_children()) register_in_children(node, record, table);

  if (record.presence == HazardPresence::partial) {
    // Has to read the edges before the record is moved into the list.
    node.partial_edge_count += record.partial_edges.size();
  }
  record.rect = node.rect;
  // Finds the end of the records at least as strong as the new one. In [entire, entire, partial] a
  // new entire lands at index 2 and a new partial at index 3.
  const auto position = std::partition_point(
      node.hazards.begin(), node.hazards.end(),
      [&](const QTHazard& h) { return h.presence >= record.presence; });
  node.hazards.insert(position, std::move(record));
}

void deregister_hazard(QTNode& node, HazardKey key) {
  const auto found = std::find_if(node.hazards.begin(), node.hazards.end(),
                                  [key](const QTHazard& h) { return h.hazard_key == key; });
  // Constriction may have given this quadrant no record, in which case its subtree has none
  // either.
  if (found == node.hazards.end()) return;
  // The count is lowered while the record still exists; erasing first would leave nothing to read
  // the edge number from.
  if (found->presence == HazardPresence::partial) {
    node.partial_edge_count -= found->partial_edges.size();
  }
  node.hazards.erase(found);

  const bool partial_left =
      std::any_of(node.hazards.begin(), node.hazards.end(),
                  [](const QTHazard& h) { return h.presence == HazardPresence::partial; });
  if (partial_left) {
    for (QTNode& child : node.children) deregister_hazard(child, key);
  } else {
    // Whatever remains is Entire and covers every quadrant alike, so the children add nothing.
    // Dropping them also removes the key's records below without walking there.
    node.children.clear();
    node.children.shrink_to_fit();
  }
}

// A box straddling a centre line fits no child and stops the descent: in a square from 0 to 8, a
// box from 1 to 3 on both axes goes on to quadrant 2, one from 3 to 5 stays. The starting node is
// returned even if it does not contain the box.
const QTNode& find_containing_node(const QTNode& node, const geometry::Rect& box) {
  const QTNode* current = &node;
  while (current->has_children()) {
    const QTNode* next = nullptr;
    for (const QTNode& child : current->children) {
      const geometry::Rect& r = child.rect;
      if (r.x_min <= box.x_min && r.y_min <= box.y_min && box.x_max <= r.x_max &&
          box.y_max <= r.y_max) {
        next = &child;
        break;
      }
    }
    if (next == nullptr) break;
    current = next;
  }
  return *current;
}

// The returned pointer refers into a node's record, so it must not be kept across a registration
// or deregistration.
const HazardEntity* collides_edge(const QTNode& node, const geometry::Edge& edge,
                                  std::optional<HazardKey> excluded) {
  const QTHazard* first = strongest(node, excluded);
  if (first == nullptr) return nullptr;
  // Entire needs no geometric test, because the walk enters only children the edge touches. For
  // the starting node that is taken for granted.
  if (first->presence == HazardPresence::entire) return &first->entity;

  if (node.has_children()) {
    const Touched touched = edge_quadrants(edge, node.rect, node.centre());
    for (std::size_t i = 0; i < 4; ++i) {
      if (!touched[i]) continue;
      if (const HazardEntity* hit = collides_edge(node.children[i], edge, excluded)) return hit;
    }
    return nullptr;
  }
  const quadtree_detail::Box box = quadtree_detail::edge_box(edge);
  for (const QTHazard& record : node.hazards) {
    if (excluded && record.hazard_key == *excluded) continue;
    // Cannot trigger while the list is ordered: an Entire record that is not excluded would have
    // been returned as the strongest one above.
    if (record.presence == HazardPresence::entire) entire_below_leaf_check();
    if (partial_edge_collides(record, edge, box)) return &record.entity;
  }
  return nullptr;
}

bool box_reaches_hazard(const QTNode& node, const quadtree_detail::Box& box,
                        std::optional<HazardKey> excluded) {
  const QTHazard* first = strongest(node, excluded);
  if (first == nullptr) return false;
  // A leaf with a Partial record counts as reached without testing its edges, so true means
  // "possibly" while false is definite.
  if (first->presence == HazardPresence::entire || !node.has_children()) return true;
  const geometry::Point centre = node.centre();
  for (std::size_t i = 0; i < 4; ++i) {
    if (quadtree_detail::overlaps(box, quadtree_detail::quadrant_rect(node.rect, centre, i)) &&
        box_reaches_hazard(node.children[i], box, excluded)) {
      return true;
    }
  }
  return false;
}

const HazardEntity* collides_circle(const QTNode& node, const geometry::Circle& circle) {
  if (node.hazards.empty()) return nullptr;
  // With no key to exclude, the front record is the strongest one.
  const QTHazard& first = node.hazards.front();
  if (first.presence == HazardPresence::entire) return &first.entity;

  if (node.has_children()) {
    const geometry::Point centre = node.centre();
    const bool upper = circle.center.y >= centre.y;
    const bool right = circle.center.x >= centre.x;
    // A centre lying on a dividing line counts as upper or right. With the shared corner at (4,4),
    // a circle centred at (5,1) is right but not upper, so home is 3 and the order is 3, 0, 2, 1:
    // its own quadrant, the two beside it, then the diagonal one.
    const std::size_t home = upper ? (right ? 0 : 1) : (right ? 3 : 2);
    const Touched touched = circle_quadrants(circle, node.rect, centre);
    for (std::uint8_t i : kCircleOrder[home]) {
      if (!touched[i]) continue;
      if (const HazardEntity* hit = collides_circle(node.children[i], circle)) return hit;
    }
    return nullptr;
  }
  for (const QTHazard& record : node.hazards) {
    if (record.presence == HazardPresence::entire) entire_below_leaf_check();
    if (partial_circle_collides(record, circle)) return &record.entity;
  }
  return nullptr;
}

}  // namespace tivver::collision_detection
