/*
 * Each count is hashed on its own, then mixed into one running value that depends on entry order.
 */
#include "rectangle/treesearch/copies_hash.hpp"

namespace treesearch {
namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

std::uint64_t fnv1a(std::int32_t value)
{
    // Unsigned bits make the shifts below independent of sign and host byte order.
    const auto bits = static_cast<std::uint32_t>(value);
    std::uint64_t hash = kFnvOffsetBasis;
    for (int byte = 0; byte < 4; ++byte) {
        hash ^= (bits >> (8 * byte)) & 0xffU;
        hash *= kFnvPrime;
    }
    return hash;
}

}  // namespace

std::uint64_t hash_copies(std::span<const std::int32_t> copies)
{
    // An empty span returns this 0; a single entry v gives fnv1a(v) + 0x9e3779b9.
    std::uint64_t hash = 0;
    for (const std::int32_t value : copies)
        hash ^= fnv1a(value) + 0x9e3779b9ULL + (hash << 6) + (hash >> 2);
    return hash;
}

}  // namespace treesearch
