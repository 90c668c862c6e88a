#include "rectangle/detail/block_cache.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace packing::rectangle::detail {
namespace {

// Blocks up to 2 KiB are rounded up to 16 bytes, larger ones to a power of two up to 64 KiB
// (the packed copies of a few thousand item types); still larger blocks use the general
// allocator directly.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kSmallClasses = 128;
constexpr std::size_t kLargestSmallBytes = kGranule * kSmallClasses;
constexpr std::size_t kLargeClasses = 5;  // 4, 8, 16, 32 and 64 KiB
constexpr std::size_t kClasses = kSmallClasses + kLargeClasses;
constexpr std::size_t kLargestCachedBytes = kLargestSmallBytes << kLargeClasses;
// Free bytes a thread keeps at most, over all classes.
constexpr std::size_t kMaximumCachedBytes = std::size_t{32} << 20;

std::size_t class_of(std::size_t bytes)
{
    if (bytes <= kLargestSmallBytes)
        return (bytes + kGranule - 1) / kGranule - 1;
    std::size_t size_class = kSmallClasses;
    for (std::size_t class_bytes = kLargestSmallBytes * 2; class_bytes < bytes; class_bytes *= 2)
        ++size_class;
    return size_class;
}

std::size_t bytes_of(std::size_t size_class)
{
    if (size_class < kSmallClasses)
        return (size_class + 1) * kGranule;
    return kLargestSmallBytes << (size_class - kSmallClasses + 1);
}

class BlockCache {
public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    ~BlockCache()
    {
        for (std::vector<void*>& blocks : free_blocks_)
            for (void* block : blocks)
                std::free(block);
        alive_ = false;
    }

    void* allocate(std::size_t size_class)
    {
        std::vector<void*>& blocks = free_blocks_[size_class];
        if (blocks.empty())
            return nullptr;
        void* block = blocks.back();
        blocks.pop_back();
        cached_bytes_ -= bytes_of(size_class);
        return block;
    }

    // False when the block must go back to the general allocator.
    bool keep(void* block, std::size_t size_class) noexcept
    {
        const std::size_t bytes = bytes_of(size_class);
        if (cached_bytes_ + bytes > kMaximumCachedBytes)
            return false;
        try {
            free_blocks_[size_class].push_back(block);
        } catch (...) {
            return false;
        }
        cached_bytes_ += bytes;
        return true;
    }

    // Blocks freed while the thread's own objects are destroyed, after this cache, go straight
    // back to the general allocator.
    static bool alive() { return alive_; }

private:
    std::array<std::vector<void*>, kClasses> free_blocks_;
    std::size_t cached_bytes_ = 0;
    static thread_local bool alive_;
};

thread_local bool BlockCache::alive_ = true;

BlockCache& cache()
{
    thread_local BlockCache block_cache;
    return block_cache;
}

}  // namespace

void* allocate_block(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes <= kLargestCachedBytes && BlockCache::alive()) {
        const std::size_t size_class = class_of(bytes);
        if (void* block = cache().allocate(size_class))
            return block;
        if (void* block = std::malloc(bytes_of(size_class)))
            return block;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(bytes))
        return block;
    throw std::bad_alloc();
}

void deallocate_block(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (bytes == 0)
        bytes = 1;
    if (bytes <= kLargestCachedBytes && BlockCache::alive() && cache().keep(block, class_of(bytes)))
        return;
    std::free(block);
}

}  // namespace packing::rectangle::detail
