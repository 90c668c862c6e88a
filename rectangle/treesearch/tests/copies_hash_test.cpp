/*
 * Pins hash_copies to exact 64-bit results for an empty vector, a zero, a negative entry and
 * several entries.
 */
#include "rectangle/treesearch/copies_hash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace treesearch {
namespace {

TEST(CopiesHash, FoldsTheFnv1aHashOfEveryEntryInOrder)
{
    // Expected values computed independently from the published FNV-1a constants.
    struct Case {
        std::vector<std::int32_t> copies;
        std::uint64_t hash;
    };
    // {1, 2, 3} and {3, 2, 1} hold the same entries, so their different hashes show that order
    // counts.
    const std::vector<Case> cases = {
        {{}, 0x0ULL},
        {{0}, 0x4d2576803c058daeULL},
        {{1, 2, 3}, 0x0b50fa9333f352dbULL},
        {{3, 2, 1}, 0xc21fc2ed2b7bc2c5ULL},
        {{-1}, 0x994f7665dc61b30aULL},
    };
    for (const Case& test : cases)
        EXPECT_EQ(hash_copies(test.copies), test.hash) << test.copies.size();
}

}  // namespace
}  // namespace treesearch
