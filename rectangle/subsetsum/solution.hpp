#pragma once

// A subset of the items of a subset-sum instance (or of a multiple-choice one: `Instance`
// offers the number of items, each item's weight and the capacity).

#include "rectangle/packing/ratio.hpp"
#include "rectangle/subsetsum/instance.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <vector>

namespace subsetsum {

template <typename Instance>
class Subset {
public:
    explicit Subset(const Instance& instance)
        : instance_(&instance), contains_(static_cast<std::size_t>(instance.number_of_items()), 0)
    {
    }

    const Instance& instance() const { return *instance_; }
    std::int64_t number_of_items() const { return number_of_items_; }
    Weight weight() const { return weight_; }
    bool contains(std::int64_t item_id) const { return contains_[static_cast<std::size_t>(item_id)] != 0; }
    bool feasible() const { return weight_ <= instance_->capacity(); }

    // Nothing at level 0, the statistics from 1, the ids of the items from 2.
    std::ostream& format(std::ostream& os, int verbosity_level) const
    {
        if (verbosity_level >= 1) {
            os << "Number of items:  " << packing::RatioI{number_of_items_, instance_->number_of_items()} << std::endl
               << "Weight:           " << packing::RatioI{weight_, instance_->capacity()} << std::endl
               << "Feasible:         " << (feasible() ? 1 : 0) << std::endl;
        }
        if (verbosity_level >= 2) {
            os << std::endl << std::setw(12) << "Item" << std::endl << std::setw(12) << "----" << std::endl;
            for (std::int64_t item_id = 0; item_id < instance_->number_of_items(); ++item_id)
                if (contains(item_id))
                    os << std::setw(12) << item_id << std::endl;
        }
        return os;
    }

    nlohmann::json to_json() const
    {
        return {{"NumberOfItems", number_of_items_}, {"Feasible", feasible()}, {"Weight", weight_}};
    }

private:
    const Instance* instance_;
    std::int64_t number_of_items_ = 0;
    Weight weight_ = 0;
    std::vector<std::uint8_t> contains_;
};

using Solution = Subset<Instance>;

// What the solvers' outputs measure a solution by.
template <typename SubsetInstance>
std::int64_t objective_value(const Subset<SubsetInstance>& solution)
{
    return solution.weight();
}

}  // namespace subsetsum
