#pragma once
// A table whose keys carry a version: inserting answers the slot index and the slot's version,
// and every insert and removal changes the version, so a key of a removed value never finds
// anything again, even after its slot has been reused. Copying the table copies every slot,
// version and free slot, so a restored copy makes old keys valid again exactly.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tivver/util/fatal_error.hpp"

namespace tivver::collision_detection {

// Tag keeps keys of different tables apart at compile time.
template <class Tag>
struct SlotKey {
  std::uint32_t index = 0;
  std::uint32_t version = 0;

  friend bool operator==(const SlotKey&, const SlotKey&) = default;
};

inline constexpr std::string_view kInvalidSlotKey = "key is not valid anymore";
inline constexpr std::string_view kSlotTableFull = "slot table cannot hold more than 4294967295 slots";

template <class T, class Tag>
class SlotTable {
 public:
  using Key = SlotKey<Tag>;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t slot_count() const { return slots_.size(); }

  Key insert(T value) {
    std::uint32_t index = 0;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() >= kMaxSlots) fatal_error(kSlotTableFull);
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    ++slot.version;  // odd: occupied
    slot.value.emplace(std::move(value));
    ++size_;
    return Key{index, slot.version};
  }

  // The removed value, or nothing when the key is not valid.
  std::optional<T> remove(Key key) {
    if (!contains(key)) return std::nullopt;
    Slot& slot = slots_[key.index];
    std::optional<T> removed = std::move(slot.value);
    slot.value.reset();
    ++slot.version;  // even: free
    --size_;
    // A slot whose version would wrap around is retired, so that no key ever repeats.
    if (slot.version != kLastFreeVersion) free_.push_back(key.index);
    return removed;
  }

  bool contains(Key key) const {
    return key.index < slots_.size() && slots_[key.index].version == key.version &&
           slots_[key.index].value.has_value();
  }

  const T* find(Key key) const { return contains(key) ? &*slots_[key.index].value : nullptr; }
  T* find(Key key) { return contains(key) ? &*slots_[key.index].value : nullptr; }

  // A key that is no longer valid is a broken invariant.
  const T& at(Key key) const {
    const T* value = find(key);
    if (value == nullptr) fatal_error(kInvalidSlotKey);
    return *value;
  }
  T& at(Key key) {
    T* value = find(key);
    if (value == nullptr) fatal_error(kInvalidSlotKey);
    return *value;
  }

  // Visits the occupied slots in slot order: visit(key, value).
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const Slot& slot = slots_[i];
      if (slot.value) visit(Key{static_cast<std::uint32_t>(i), slot.version}, *slot.value);
    }
  }

  // Visits occupied slots in slot order until visit(key, value) answers true; answers that key.
  template <class Predicate>
  std::optional<Key> find_if(Predicate&& predicate) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const Slot& slot = slots_[i];
      if (slot.value && predicate(*slot.value)) {
        return Key{static_cast<std::uint32_t>(i), slot.version};
      }
    }
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kMaxSlots = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint32_t kLastFreeVersion = std::numeric_limits<std::uint32_t>::max() - 1;

  struct Slot {
    std::uint32_t version = 0;
    std::optional<T> value;
  };

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;  // reused last freed first
  std::size_t size_ = 0;
};

}  // namespace tivver::collision_detection
