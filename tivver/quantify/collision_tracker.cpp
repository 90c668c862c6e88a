/*
 * Keeps an overlap and a weight for each pair of placed items and for each item against the
 * exterior. from_layout gives the keys dense indices and fills the tables; after a move,
 * follow_item_move hands the index to the new key and recompute_item refreshes that item's entries
 * from the layout's collision engine. The sums read the tables, adjust_weights changes only
 * weights, and adopt_overlaps copies keys and overlaps from another tracker.
 */
#include "tivver/quantify/collision_tracker.hpp"

#include <cmath>
#include <string>

#include "tivver/collision_detection/hazards/hazard_collector.hpp"
#include "tivver/quantify/overlap_proxy.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::quantify {

namespace {

using collision_detection::HazardEntity;
using collision_detection::HazardKind;

[[noreturn]] void untracked_key(PlacedItemKey key) {
  fatal_error("placed item key (" + std::to_string(key.index) + ", " +
              std::to_string(key.version) + ") is not tracked");
}

// Written as a negated comparison so that a NaN is fatal too; 0 is reserved for entries without a
// collision.
float checked_loss(float loss) {
  if (!(loss > 0.0f)) fatal_error("loss for a collision should be > 0.0");
  return loss;
}

}  // namespace

// With weight 2, overlap 3 and a maximum of 6 the factor is about 1.6 and the new weight about
// 3.2. An overlap of 0 skips the division, so a maximum of 0 is never divided by.
float adjusted_weight(float weight, float overlap, float max_overlap) {
  // 0.79999995 is 2.0 - 1.2 in single precision.
  const float factor = overlap == 0.0f ? 0.95f : 1.2f + 0.79999995f * overlap / max_overlap;
  return std::fmax(weight * factor, 1.0f);
}

CollisionTracker CollisionTracker::from_layout(const layout::Layout& layout) {
  CollisionTracker tracker;
  tracker.item_count_ = layout.placed_count();
  std::size_t next_index = 0;
  // All keys need an index before the first recompute_item, which looks up the index of every item
  // it collides with.
  layout.placed_items().for_each([&](PlacedItemKey key, const layout::PlacedItem&) {
    tracker.insert_key(key, next_index++);
  });
  const std::size_t n = tracker.item_count_;
  // Three items need 6 entries: pair_position maps (0, 0) to 0, (1, 2) to 4 and (2, 2) to 5, the
  // last.
  tracker.pair_table_.assign(n * (n + 1) / 2, CollisionEntry{});
  tracker.exterior_table_.assign(n, CollisionEntry{});
  layout.placed_items().for_each([&](PlacedItemKey key, const layout::PlacedItem&) {
    tracker.recompute_item(layout, key);
  });
  return tracker;
}

void CollisionTracker::recompute_item(const layout::Layout& layout, PlacedItemKey key) {
  const std::size_t i = index_of(key);
  const layout::PlacedItem& placed = layout.placed_item(key);
  // The collector holds only current collisions, so pairs that have come apart must be cleared
  // first. The diagonal stays 0 because the item's own hazard is removed below.
  for (std::size_t j = 0; j < item_count_; ++j) pair_table_[pair_position(i, j)].overlap = 0.0f;
  exterior_table_[i].overlap = 0.0f;

  collision_detection::HazardCollector collector(item_count_ + 2);
  layout.cde().collect_poly_collisions(*placed.shape, collector);
  // The engine reports the item's own hazard too.
  if (!collector.remove_entity(HazardEntity::placed_item(placed.item_id, placed.dt, key))) {
    fatal_error("HazardEntity not found in collector");
  }

  for (const collision_detection::CollectedHazard& hazard : collector) {
    switch (hazard.entity.kind) {
      case HazardKind::placed_item: {
        const PlacedItemKey other_key = hazard.entity.placed_item_key;
        const std::size_t j = index_of(other_key);
        const layout::PlacedItem& other = layout.placed_item(other_key);
        // The pair shares one entry, so this also changes the other item's sum.
        pair_table_[pair_position(i, j)].overlap =
            checked_loss(pole_overlap_proxy(*placed.shape, *other.shape));
        break;
      }
      case HazardKind::exterior:
        exterior_table_[i].overlap = checked_loss(
            exterior_overlap_proxy(*placed.shape, layout.container().outer_cd->bbox()));
        break;
      case HazardKind::hole:
      case HazardKind::quality_zone:
        fatal_error("unsupported hazard entity");
    }
  }
}

void CollisionTracker::follow_item_move(const layout::Layout& layout, PlacedItemKey old_key,
                                        PlacedItemKey new_key) {
  const std::size_t index = index_of(old_key);
  // The old key goes first: if the new key reuses its slot, inserting first would overwrite the
  // version and erase_key would then be fatal. The unchanged index keeps the learned weights with
  // the item.
  erase_key(old_key);
  insert_key(new_key, index);
  recompute_item(layout, new_key);
}

bool CollisionTracker::holds(PlacedItemKey key) const {
  return key.index < index_of_key_.size() && index_of_key_[key.index].present &&
         index_of_key_[key.index].version == key.version;
}

std::size_t CollisionTracker::index_of(PlacedItemKey key) const {
  if (!holds(key)) untracked_key(key);
  return index_of_key_[key.index].index;
}

void CollisionTracker::insert_key(PlacedItemKey key, std::size_t index) {
  if (key.index >= index_of_key_.size()) index_of_key_.resize(key.index + std::size_t{1});
  index_of_key_[key.index] = {key.version, static_cast<std::uint32_t>(index), true};
}

void CollisionTracker::erase_key(PlacedItemKey key) {
  if (!holds(key)) untracked_key(key);
  index_of_key_[key.index].present = false;
}

// A pair counts in the sums of both its items, whereas overlap_sum counts it once.
float CollisionTracker::item_overlap_sum(PlacedItemKey key) const {
  const std::size_t i = index_of(key);
  float sum = 0.0f;
  for (std::size_t j = 0; j < item_count_; ++j) sum += pair_entry(i, j).overlap;
  return sum + exterior_table_[i].overlap;
}

float CollisionTracker::overlap_sum() const {
  float exterior = 0.0f;
  for (const CollisionEntry& e : exterior_table_) exterior += e.overlap;
  float pairs = 0.0f;
  for (const CollisionEntry& e : pair_table_) pairs += e.overlap;
  return exterior + pairs;
}

float CollisionTracker::weighted_overlap_sum() const {
  float exterior = 0.0f;
  for (const CollisionEntry& e : exterior_table_) exterior += e.overlap * e.weight;
  float pairs = 0.0f;
  for (const CollisionEntry& e : pair_table_) pairs += e.overlap * e.weight;
  return exterior + pairs;
}

void CollisionTracker::adjust_weights() {
  // Pairs and exterior entries share one maximum, so both tables are scanned before any weight is
  // adjusted.
  float max_overlap = 0.0f;
  const auto widen = [&max_overlap](const CollisionEntry& e) {
    if (e.overlap > max_overlap) max_overlap = e.overlap;  // a NaN never compares greater
  };
  for (const CollisionEntry& e : pair_table_) widen(e);
  for (const CollisionEntry& e : exterior_table_) widen(e);

  const auto adjust = [max_overlap](CollisionEntry& e) {
    e.weight = adjusted_weight(e.weight, e.overlap, max_overlap);
  };
  for (CollisionEntry& e : pair_table_) adjust(e);
  for (CollisionEntry& e : exterior_table_) adjust(e);
}

void CollisionTracker::adopt_overlaps(const CollisionTracker& snapshot) {
  index_of_key_ = snapshot.index_of_key_;
  const auto adopt = [](std::vector<CollisionEntry>& own, const std::vector<CollisionEntry>& from) {
    // Entries are matched by position, and a position names the same pair only when both trackers
    // have the same item count.
    const std::size_t n = own.size() < from.size() ? own.size() : from.size();
    for (std::size_t k = 0; k < n; ++k) own[k].overlap = from[k].overlap;
  };
  adopt(pair_table_, snapshot.pair_table_);
  adopt(exterior_table_, snapshot.exterior_table_);
}

}  // namespace tivver::quantify
