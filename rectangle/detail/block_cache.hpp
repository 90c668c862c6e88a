#pragma once

#include <cstddef>
#include <new>

namespace packing::rectangle::detail {

// Small memory blocks of search nodes, recycled per thread. A beam search builds a node and
// its vectors for every candidate placement and frees most of them at once; keeping freed
// blocks on per-size lists spares the general allocator that churn. A block may be freed on
// another thread than the one that allocated it: it then joins that thread's lists. Each
// thread holds at most a few MiB of free blocks and releases them when it ends.
void* allocate_block(std::size_t bytes);
void deallocate_block(void* block, std::size_t bytes) noexcept;

// Allocator of the node containers: stateless, so containers stay as small as with the
// standard allocator.
template <typename T>
struct NodeAllocator {
    using value_type = T;

    NodeAllocator() noexcept = default;
    template <typename U>
    NodeAllocator(const NodeAllocator<U>&) noexcept  // NOLINT: converting, as allocators must
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocate_block(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { deallocate_block(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const NodeAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace packing::rectangle::detail
