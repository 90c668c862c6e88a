#pragma once

#include "rectangle/multiplechoicesubsetsum/instance.hpp"
#include "rectangle/subsetsum/solution.hpp"

#include <cstdint>
#include <vector>

namespace multiplechoicesubsetsum {

// A choice of items, reported as a subset-sum solution is; it also knows which groups it uses.
class Solution : public subsetsum::Subset<Instance> {
public:
    explicit Solution(const Instance& instance)
        : subsetsum::Subset<Instance>(instance), uses_group_(static_cast<std::size_t>(instance.number_of_groups()), 0)
    {
    }

    bool uses_group(GroupId group_id) const { return uses_group_[static_cast<std::size_t>(group_id)] != 0; }

private:
    std::vector<std::uint8_t> uses_group_;
};

}  // namespace multiplechoicesubsetsum
