#include "rectangle/detail/block_cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace packing::rectangle::detail {
namespace {

TEST(BlockCache, RecycledBlocksHoldTheirWholeSize)
{
    // Sizes around every kind of class: tiny, granular, the largest granular one, the powers of
    // two above it, and beyond what is cached.
    const std::vector<std::size_t> sizes = {0, 1, 16, 17, 2048, 2049, 4096, 5000, 65536, 65537, 200000};
    for (int round = 0; round < 3; ++round) {
        std::vector<std::pair<void*, std::size_t>> blocks;
        for (const std::size_t size : sizes) {
            void* block = allocate_block(size);
            ASSERT_NE(block, nullptr);
            std::memset(block, 0xab, size);
            blocks.emplace_back(block, size);
        }
        for (const auto& [block, size] : blocks)
            deallocate_block(block, size);
    }
}

TEST(BlockCache, BlocksMayBeFreedOnAnotherThread)
{
    std::vector<void*> blocks;
    for (int block = 0; block < 1000; ++block)
        blocks.push_back(allocate_block(96));
    std::thread other([&blocks] {
        for (void* block : blocks)
            deallocate_block(block, 96);
        // Reused there, then released when the thread ends.
        void* reused = allocate_block(96);
        std::memset(reused, 0, 96);
        deallocate_block(reused, 96);
    });
    other.join();

    // The standard containers take the allocator as they take the standard one.
    std::vector<std::int32_t, NodeAllocator<std::int32_t>> copies(5000, 7);
    copies.push_back(8);
    EXPECT_EQ(copies.back(), 8);
    EXPECT_EQ(copies.front(), 7);
    EXPECT_EQ(NodeAllocator<int>(), NodeAllocator<double>());
}

}  // namespace
}  // namespace packing::rectangle::detail
