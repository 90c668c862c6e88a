#pragma once
// The collision tracker of one layout: how much every unordered pair of placed items overlaps
// and how much every item sticks out of the strip, each with a weight. The separator drives
// the weighted sum towards zero and raises the weights of collisions that persist, so that
// stubborn overlaps cost more and more. A plain value: the separator owns one, every worker
// a copy, and copies travel both ways as snapshots.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tivver/collision_detection/hazards/hazard.hpp"
#include "tivver/layout/layout.hpp"

namespace tivver::quantify {

using collision_detection::PlacedItemKey;

struct CollisionEntry {
  float overlap = 0.0f;  // unweighted proxy; 0 when apart, > 0 when colliding
  float weight = 1.0f;   // never below 1
};

// One weight update: an entry without overlap decays by 0.95, a colliding one grows by a
// factor from just above 1.2 (the slightest collision) to 2.0 (the largest); never below 1.
float adjusted_weight(float weight, float overlap, float max_overlap);

class CollisionTracker {
 public:
  // Indices 0 to n - 1 in slot order, every entry at overlap 0 and weight 1, then every item
  // recomputed in slot order (the later item of a colliding pair writes the value that stays).
  static CollisionTracker from_layout(const layout::Layout& layout);

  // Sets every overlap of the item (its pair row and its exterior entry) from the layout's
  // collision engine; weights stay. Fatal for a key the tracker or the layout does not hold,
  // and for the broken invariants "HazardEntity not found in collector", "unsupported hazard
  // entity" and "loss for a collision should be > 0.0".
  void recompute_item(const layout::Layout& layout, PlacedItemKey key);
  // The item was removed under old_key and placed again under new_key: it keeps its index.
  void follow_item_move(const layout::Layout& layout, PlacedItemKey old_key,
                        PlacedItemKey new_key);

  // Fatal for a key the tracker does not hold.
  std::size_t index_of(PlacedItemKey key) const;
  bool holds(PlacedItemKey key) const;

  const CollisionEntry& pair_entry(std::size_t i, std::size_t j) const {
    return pair_table_[pair_position(i, j)];
  }
  const CollisionEntry& exterior_entry(std::size_t i) const { return exterior_table_[i]; }

  // The item's pair row (all n entries) and then its exterior entry, overlaps only.
  float item_overlap_sum(PlacedItemKey key) const;
  // Exact single-precision sums in storage order, the exterior table's first: the separator
  // compares them exactly, so the order is part of the result.
  float overlap_sum() const;
  float weighted_overlap_sum() const;

  // Once per separation iteration: every entry by adjusted_weight against the largest overlap.
  void adjust_weights();
  // Takes the snapshot's keys and overlaps and keeps the weights learned since.
  void adopt_overlaps(const CollisionTracker& snapshot);

  std::size_t item_count() const { return item_count_; }
  const std::vector<CollisionEntry>& pair_table() const { return pair_table_; }
  const std::vector<CollisionEntry>& exterior_table() const { return exterior_table_; }

 private:
  // Upper triangle, row by row: one entry per unordered pair, the diagonal included.
  std::size_t pair_position(std::size_t i, std::size_t j) const {
    const std::size_t lo = i < j ? i : j;
    const std::size_t hi = i < j ? j : i;
    return hi + lo * item_count_ - lo * (lo + 1) / 2;
  }

  // The map from key to index, by the key's slot: a slot holds the version it was given
  // under, so a stale key of the same slot finds nothing.
  struct KeySlot {
    std::uint32_t version = 0;
    std::uint32_t index = 0;
    bool present = false;
  };
  void insert_key(PlacedItemKey key, std::size_t index);
  void erase_key(PlacedItemKey key);

  std::vector<KeySlot> index_of_key_;
  std::size_t item_count_ = 0;
  std::vector<CollisionEntry> pair_table_;
  std::vector<CollisionEntry> exterior_table_;
};

}  // namespace tivver::quantify
