#pragma once

#include <cstdint>
#include <span>

namespace treesearch {

// Hash of a vector of counts (packed copies per item type), the dominance key of the packing
// schemes: each entry's 64-bit FNV-1a hash over its four bytes, lowest byte first, folded in
// order with h ^= f + 0x9e3779b9 + (h << 6) + (h >> 2).
std::uint64_t hash_copies(std::span<const std::int32_t> copies);

}  // namespace treesearch
