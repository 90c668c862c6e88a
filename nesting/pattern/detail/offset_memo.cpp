/*
 * Records collision answers by offset, grouping each 8 × 8 block of offsets into one tile slot.
 * `store` claims a slot on a tile's first answer and lets `grow` double the table when needed; an
 * answer once known is not replaced.
 */
#include "nesting/pattern/detail/offset_memo.hpp"

#include <bit>

namespace brennholt::pattern::detail {
namespace {
constexpr unsigned kInitialBits = 10;
}

OffsetMemo::OffsetMemo()
    : tiles_(std::size_t{1} << kInitialBits),
      slot_mask_((std::size_t{1} << kInitialBits) - 1),
      shift_(64 - kInitialBits) {}

void OffsetMemo::store(std::int32_t dx, std::int32_t dy, bool collides) {
  if (size_ >= kMaxEntries) return;
  const std::uint64_t key = tile_key(dx, dy);
  std::size_t slot = home(key);
  while (tiles_[slot].key != key && tiles_[slot].key != kEmpty) slot = (slot + 1) & slot_mask_;
  if (tiles_[slot].key == kEmpty) {
    // The 513th tile in 1024 slots triggers growth; the slots left empty are what ends an
    // unsuccessful probe.
    if ((used_tiles_ + 1) * 2 > tiles_.size()) {
      grow();
      // Growing moves the tiles, so the slot found above is stale and the search restarts.
      store(dx, dy, collides);
      return;
    }
    tiles_[slot].key = key;
    ++used_tiles_;
  }
  Tile& tile = tiles_[slot];
  const std::uint64_t bit = bit_of(dx, dy);
  if (tile.known & bit) return;
  tile.known |= bit;
  if (collides) tile.collides |= bit;
  ++size_;
}

void OffsetMemo::grow() {
  std::vector<Tile> old(tiles_.size() * 2);
  old.swap(tiles_);
  slot_mask_ = tiles_.size() - 1;
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(tiles_.size()));
  for (const Tile& tile : old) {
    if (tile.key == kEmpty) continue;
    std::size_t slot = home(tile.key);
    while (tiles_[slot].key != kEmpty) slot = (slot + 1) & slot_mask_;
    tiles_[slot] = tile;
  }
}

}  // namespace brennholt::pattern::detail
