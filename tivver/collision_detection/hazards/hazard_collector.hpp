#pragma once
// What the collecting queries report to. Any type with `contains` and `insert` serves; the
// scored queries also call `report` after every insert and stop when it answers true. The
// optimiser's evaluators bring their own; `HazardCollector` is the plain one.

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tivver/collision_detection/hazards/hazard.hpp"

namespace tivver::collision_detection {

template <class C>
concept HazardSink = requires(C& sink, const C& const_sink, HazardKey key,
                              const HazardEntity& entity) {
  { const_sink.contains(key) } -> std::convertible_to<bool>;
  sink.insert(key, entity);
};

// report(key, entity) runs right after that hazard was inserted; true stops the query.
template <class C>
concept ScoredHazardSink = HazardSink<C> && requires(C& sink, HazardKey key,
                                                     const HazardEntity& entity) {
  { sink.report(key, entity) } -> std::convertible_to<bool>;
};

// The bit a key occupies in a collector's 64-bit filter word.
inline std::uint64_t filter_bit(HazardKey key) {
  return std::uint64_t{1} << (key.index % 64);
}

struct CollectedHazard {
  HazardKey key;
  HazardEntity entity;
};

// Records hazards in the order found. The filter word answers most `contains` questions
// without looking at the entries. Clearing keeps the room, so a reused collector does not
// allocate.
class HazardCollector {
 public:
  HazardCollector() = default;
  explicit HazardCollector(std::size_t capacity) { entries_.reserve(capacity); }

  bool contains(HazardKey key) const {
    if ((filter_ & filter_bit(key)) == 0) return false;
    return std::any_of(entries_.begin(), entries_.end(),
                       [key](const CollectedHazard& e) { return e.key == key; });
  }

  void insert(HazardKey key, const HazardEntity& entity) {
    filter_ |= filter_bit(key);
    entries_.push_back({key, entity});
  }

  // A plain collector never stops a query.
  bool report(HazardKey, const HazardEntity&) { return false; }

  void clear() {
    entries_.clear();
    filter_ = 0;
  }

  // Removes the first entry with this entity, keeping the order of the rest. The filter bit
  // stays set: it may be shared, and a stale bit only costs a look at the entries.
  std::optional<CollectedHazard> remove_entity(const HazardEntity& entity) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const CollectedHazard& e) { return e.entity == entity; });
    if (found == entries_.end()) return std::nullopt;
    CollectedHazard removed = *found;
    entries_.erase(found);
    return removed;
  }

  bool contains_entity(const HazardEntity& entity) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const CollectedHazard& e) { return e.entity == entity; });
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const std::vector<CollectedHazard>& entries() const { return entries_; }

 private:
  std::vector<CollectedHazard> entries_;
  std::uint64_t filter_ = 0;
};

}  // namespace tivver::collision_detection
