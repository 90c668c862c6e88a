#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_blocks.hpp"
#include "rectangle/opttools/timer.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace packing::rectangle {

// Block lists computed for earlier instances, handed out again for an instance whose bin types
// and item types are the same as far as the blocks depend on them. A meta-algorithm that solves
// the same one-bin knapsack again and again (the sequential single knapsack does, pass after
// pass, for every bin whose predecessors were filled as before) so builds its blocks once.
// Lists whose computation the timer cut short, and those of bin types with resources, are not
// kept; neither is anything once the lists kept fill the cache's budget. Safe to share between
// threads.
class BlockListCache {
public:
    explicit BlockListCache(std::size_t budget_bytes = kDefaultBudgetBytes) : budget_bytes_(budget_bytes) {}

    // The block lists of `instance`, as `compute_blocks` returns them.
    std::shared_ptr<const std::vector<BlockList>> blocks(const Instance& instance,
                                                         std::int32_t maximum_number_of_blocks,
                                                         const opttools::Timer* timer);

    std::size_t size() const;

private:
    static constexpr std::size_t kDefaultBudgetBytes = std::size_t{192} << 20;

    // What the blocks of an instance depend on, as the bits of its numbers.
    using Key = std::vector<std::uint64_t>;
    struct Entry {
        Key key;
        std::shared_ptr<const std::vector<BlockList>> blocks;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::size_t budget_bytes_;
    std::size_t used_bytes_ = 0;
};

}  // namespace packing::rectangle
