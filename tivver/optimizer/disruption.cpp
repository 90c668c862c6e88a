/*
 * Disturbs a layout by exchanging the places of two large items of different size. A cutoff
 * computed from the demand of the whole instance decides which placed items are large, and both
 * picks are drawn from the separator's generator. Each item takes the other's pose, with the
 * rotation snapped to one it allows, and items found inside a moved one are relocated too. Every
 * move goes through the separator's relocate_item, which returns the key to use from then on.
 */
#include "tivver/optimizer/disruption.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <spdlog/spdlog.h>

#include "tivver/collision_detection/hazards/hazard_collector.hpp"
#include "tivver/sample/uniform_draw.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::optimizer {

namespace {

constexpr float kTwoPi = 6.2831855f;
// Two shapes count as different when their areas and their diameters both differ by more
// than this share of the first item's.
constexpr float kDistinctShare = 0.01f;

// Needs a shape that carries its surrogate. The hull area counts, so a concave item ranks by its
// hull and not by its own smaller area.
float hull_area(const geometry::SimplePolygon& shape) {
  return shape.surrogate().convex_hull_area;
}

// The smallest hull area among the largest items that together pass the threshold; 0 when
// they never pass it (every item counts as large then).
float large_item_cutoff(const layout::SPInstance& instance, float large_item_area_fraction) {
  float total = 0.0f;
  for (const layout::ItemDemand& entry : instance.items) {
    total += hull_area(*entry.item.shape_cd) * static_cast<float>(entry.demand);
  }
  const float threshold = total * large_item_area_fraction;

  std::vector<std::size_t> order(instance.items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Largest first, so the sum below passes the threshold with the biggest items. Equal areas keep
  // the instance's order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return hull_area(*instance.items[a].item.shape_cd) > hull_area(*instance.items[b].item.shape_cd);
  });
  float running = 0.0f;
  for (const std::size_t index : order) {
    const layout::ItemDemand& entry = instance.items[index];
    running += hull_area(*entry.item.shape_cd) * static_cast<float>(entry.demand);
    // With hull areas 9 (demand 1) and 4 (demand 2) the total is 17. A fraction of 0.5 gives the
    // threshold 8.5, which 9 passes, so the cutoff is 9. A fraction of 0.75 gives 12.75, passed
    // only at 9 + 8, so the cutoff is 4.
    if (running > threshold) return hull_area(*entry.item.shape_cd);
  }
  return 0.0f;
}

// The tolerance scales with `first`, so the order of the arguments matters. Against 100, a value
// of 100.5 is the same and 102 differs.
bool differs(float value, float first) {
  return value != first && std::fabs(value - first) > kDistinctShare * first;
}

template <class Keys>
layout::PlacedItemKey draw_key(const Keys& keys, Xoshiro256PlusPlus& generator,
                               const char* empty_message) {
  // An empty list is fatal. Otherwise the pick depends on the order of the keys and on the draws
  // made before, so changing either changes the run for a given generator state.
  if (keys.empty()) fatal_error(empty_message);
  return keys[sample::uniform_below(generator, keys.size())];
}

// Moves every item resting inside the item now at `key` by the motion that takes the item's
// new pose back to its old one, so that they keep their place relative to it.
void carry_contained_items(Separator& separator, layout::PlacedItemKey key,
                           layout::PlacedItemKey skipped, const geometry::DTransformation& old_pose,
                           const geometry::DTransformation& new_pose) {
  // The inverse of the new pose leads into the item's own frame, and the old pose leads from there
  // to where the item stood. Without rotation, an old pose at (2, 2) and a new one at (10, 5) give
  // a shift of (-8, -3), so an item at (11, 5) goes to (3, 2).
  const geometry::Transformation carry = geometry::transformation_then(
      geometry::transformation_inverse(geometry::transformation_from_dt(new_pose)),
      geometry::transformation_from_dt(old_pose));
  // The search returns its own list, so relocating items inside the loop does not disturb the
  // iteration.
  for (const layout::PlacedItemKey contained :
       find_contained_items(separator.problem().layout(), key)) {
    // The other item of the swap already has its new pose and must not be moved again.
    if (contained == skipped) continue;
    const layout::PlacedItem& placed = separator.problem().layout().placed_item(contained);
    const layout::Item& item = separator.instance().item(placed.item_id);
    const geometry::DTransformation pose = geometry::decompose_transformation(
        geometry::transformation_then(geometry::transformation_from_dt(placed.dt), carry));
    // Snapping keeps the translation but may change the rotation, so the relative rotation
    // survives only where the item allows it. `placed` is not read after this call, which replaces
    // that placement.
    separator.relocate_item(contained, snap_to_allowed_transformation(pose, item));
  }
}

}  // namespace

std::vector<layout::PlacedItemKey> large_items(const layout::Layout& layout,
                                               const layout::SPInstance& instance,
                                               float large_item_area_fraction) {
  const float cutoff = large_item_cutoff(instance, large_item_area_fraction);
  std::vector<layout::PlacedItemKey> large;
  layout.placed_items().for_each([&](layout::PlacedItemKey key, const layout::PlacedItem& placed) {
    // Equality counts, so the item that set the cutoff is large itself. A cutoff of 0 lets every
    // placed item through.
    if (hull_area(*placed.shape) >= cutoff) large.push_back(key);
  });
  return large;
}

void disrupt_by_swap(Separator& separator, float large_item_area_fraction) {
  const layout::Layout& layout = separator.problem().layout();
  std::vector<layout::PlacedItemKey> large =
      large_items(layout, separator.instance(), large_item_area_fraction);
  std::vector<layout::PlacedItemKey> placed_keys;
  layout.placed_items().for_each(
      [&](layout::PlacedItemKey key, const layout::PlacedItem&) { placed_keys.push_back(key); });
  // Only a warm start that leaves demanded items out can lack large items; any placed item
  // may then go first.
  if (large.empty()) large = placed_keys;
  const layout::PlacedItemKey first =
      draw_key(large, separator.rng(), "[DSRP] failed to choose first item");

  const geometry::SimplePolygon& first_shape = *layout.placed_item(first).shape;
  std::vector<layout::PlacedItemKey> distinct;
  for (const layout::PlacedItemKey key : large) {
    const geometry::SimplePolygon& shape = *layout.placed_item(key).shape;
    // Both measures must differ. Squares of side 2 and 3 qualify, while a 1 x 4 rectangle and a 2
    // x 2 square do not, because their areas are equal.
    if (differs(shape.area(), first_shape.area()) &&
        differs(shape.diameter(), first_shape.diameter())) {
      distinct.push_back(key);
    }
  }
  // Without a distinct large item, any other placed item will do, even another copy of the same
  // one. The list stays empty only when `first` is the sole placed item, and the draw is then
  // fatal.
  if (distinct.empty()) {
    std::copy_if(placed_keys.begin(), placed_keys.end(), std::back_inserter(distinct),
                 [first](layout::PlacedItemKey key) { return key != first; });
  }
  const layout::PlacedItemKey second =
      draw_key(distinct, separator.rng(), "[EXPL] failed to choose second item for disruption");

  // Copies, because relocating ends both placements while their ids and poses are still needed
  // afterwards.
  const layout::PlacedItem first_placed = layout.placed_item(first);
  const layout::PlacedItem second_placed = layout.placed_item(second);
  const geometry::DTransformation p1 = first_placed.dt;
  const geometry::DTransformation p2 = second_placed.dt;
  const geometry::DTransformation new1 =
      snap_to_allowed_transformation(p2, separator.instance().item(first_placed.item_id));
  const geometry::DTransformation new2 =
      snap_to_allowed_transformation(p1, separator.instance().item(second_placed.item_id));

  spdlog::info("[EXPL] disrupting by swapping two large items (id: {} <-> {})",
               first_placed.item_id, second_placed.item_id);
  // Both items are moved before the contained ones are looked up, so the searches see the swapped
  // layout. From here on `first` and `second` are stale, and k1 and k2 take their place.
  const layout::PlacedItemKey k1 = separator.relocate_item(first, new1);
  const layout::PlacedItemKey k2 = separator.relocate_item(second, new2);
  carry_contained_items(separator, k1, k2, p1, new1);
  carry_contained_items(separator, k2, k1, p2, new2);
}

std::vector<layout::PlacedItemKey> find_contained_items(const layout::Layout& layout,
                                                        layout::PlacedItemKey key) {
  const geometry::SimplePolygon& shape = *layout.placed_item(key).shape;
  collision_detection::HazardCollector collector;
  // The query shape is itself in the layout, so it is reported too, along with hazards that are
  // not items. The loop filters out both.
  layout.cde().collect_poly_collisions(shape, collector);

  std::vector<layout::PlacedItemKey> contained;
  for (const collision_detection::CollectedHazard& hazard : collector) {
    if (hazard.entity.kind != collision_detection::HazardKind::placed_item) continue;
    const layout::PlacedItemKey other = hazard.entity.placed_item_key;
    if (other == key) continue;
    // A collision alone may be a mere overlap at the edge. An item counts as contained when this
    // one point of it lies inside, even if other parts stick out.
    if (shape.contains_point(layout.placed_item(other).shape->poi().center)) {
      contained.push_back(other);
    }
  }
  return contained;
}

geometry::DTransformation snap_to_allowed_transformation(const geometry::DTransformation& candidate,
                                                         const layout::Item& item) {
  const layout::AllowedOrientations& allowed = item.allowed_orientations;
  switch (allowed.kind) {
    case layout::AllowedOrientations::Kind::fixed:
      // A fixed item gets rotation 0 whatever the candidate's rotation is.
      return geometry::DTransformation::create(0.0f, candidate.translation);
    case layout::AllowedOrientations::Kind::continuous:
      return geometry::DTransformation::create(candidate.rotation, candidate.translation);
    case layout::AllowedOrientations::Kind::discrete:
      break;
  }
  // One way round: the remainder of r - a, made non-negative.
  const auto distance = [&](float angle) {
    // fmod keeps the sign of the difference, so a negative remainder is lifted by a full turn. For
    // a rotation of 1.5 and the angles 0 and 1.57 the distances are 1.5 and 6.21, so 0 is chosen:
    // the nearest angle at or below the rotation, counted round the circle.
    float d = std::fmod(candidate.rotation - angle, kTwoPi);
    if (d < 0.0f) d += kTwoPi;
    return std::fabs(d);
  };
  std::optional<float> best;
  float best_distance = 0.0f;
  for (const float angle : allowed.angles) {
    const float d = distance(angle);
    // The strict comparison keeps the earlier angle in the list on a tie.
    if (!best || d < best_distance) {
      best = angle;
      best_distance = d;
    }
  }
  // An item whose list is empty has no orientation other than its own.
  return geometry::DTransformation::create(best.value_or(0.0f), candidate.translation);
}

}  // namespace tivver::optimizer
