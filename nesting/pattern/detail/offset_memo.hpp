#pragma once
// The memo of a pattern mask's collision tests: an open-addressing hash map from a pixel
// offset to its answer. Offsets are kept in tiles of 8 × 8: the map is keyed by the packed
// tile offset, and each slot holds which offsets of its tile are known and their answers as
// two 64-bit masks. The searches test offsets in dense windows, so a window of a few
// hundred thousand offsets fits in a table of a few thousand slots, near the processor.
// Lookups probe linearly from a multiplicative hash; the table doubles at half load and
// never allocates per test. It holds at most kMaxEntries answers; beyond that, answers are
// computed but not stored.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brennholt::pattern::detail {

class OffsetMemo {
 public:
  static constexpr std::size_t kMaxEntries = 4'000'000;

  OffsetMemo();

  std::optional<bool> find(std::int32_t dx, std::int32_t dy) {
    ++lookups_;
    const Tile* tile = find_tile(tile_key(dx, dy));
    if (!tile) return std::nullopt;
    const std::uint64_t bit = bit_of(dx, dy);
    if (!(tile->known & bit)) return std::nullopt;
    ++hits_;
    return (tile->collides & bit) != 0;
  }

  // Stores an answer not yet held; does nothing once the memo is full.
  void store(std::int32_t dx, std::int32_t dy, bool collides);

  std::size_t size() const { return size_; }
  std::uint64_t lookups() const { return lookups_; }
  std::uint64_t hits() const { return hits_; }

 private:
  struct Tile {
    std::uint64_t key = kEmpty;
    std::uint64_t known = 0;     // one bit per offset of the tile, row by row
    std::uint64_t collides = 0;  // the answers of the known offsets
  };

  // Tile offsets lie within ±2^28, so the packed (INT32_MIN, INT32_MIN) marks empty slots.
  static constexpr std::uint64_t kEmpty = 0x8000'0000'8000'0000ULL;

  static std::uint64_t tile_key(std::int32_t dx, std::int32_t dy) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(dx >> 3)) << 32) |
           static_cast<std::uint32_t>(dy >> 3);
  }
  static std::uint64_t bit_of(std::int32_t dx, std::int32_t dy) {
    return std::uint64_t{1} << (((dy & 7) << 3) | (dx & 7));
  }
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E37'79B9'7F4A'7C15ULL) >> shift_);
  }
  const Tile* find_tile(std::uint64_t key) const {
    for (std::size_t slot = home(key);; slot = (slot + 1) & slot_mask_) {
      const Tile& tile = tiles_[slot];
      if (tile.key == key) return &tile;
      if (tile.key == kEmpty) return nullptr;
    }
  }
  void grow();

  std::vector<Tile> tiles_;
  std::size_t slot_mask_ = 0;
  unsigned shift_ = 0;
  std::size_t used_tiles_ = 0;
  std::size_t size_ = 0;
  std::uint64_t lookups_ = 0;
  std::uint64_t hits_ = 0;
};

}  // namespace brennholt::pattern::detail
