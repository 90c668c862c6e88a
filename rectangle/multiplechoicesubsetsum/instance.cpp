/*
 * Builds instances item by item and prints them. The builder keeps two views in step: the flat
 * item list, where an item's index is its id, and for each group the list of its items' ids.
 * Arguments are tested before anything is stored, so a refused call leaves the builder as it was.
 * `build` then hands the instance over and resets the builder for the next one.
 */
#include "rectangle/multiplechoicesubsetsum/instance.hpp"

#include <iomanip>
#include <stdexcept>
#include <string>

namespace multiplechoicesubsetsum {

void InstanceBuilder::set_capacity(Weight capacity)
{
    if (capacity < 0)
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__) + ": invalid 'capacity'; capacity: "
                                    + std::to_string(capacity) + ".");
    instance_.capacity_ = capacity;
}

void InstanceBuilder::add_item(GroupId group_id, Weight weight)
{
    if (group_id < 0)
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__) + ": invalid 'group_id'; group_id: "
                                    + std::to_string(group_id) + ".");
    if (weight < 0)
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__) + ": invalid 'weight'; weight: "
                                    + std::to_string(weight) + ".");
    // The id is the index the item is about to take, so it is read before the push makes the list
    // longer.
    const ItemId item_id = instance_.number_of_items();
    instance_.items_.push_back({group_id, weight});
    // Group ids may arrive in any order: with two groups present, an item for group 4 makes five,
    // and groups 2 and 3 stay empty until they get items.
    if (instance_.number_of_groups() <= group_id)
        instance_.groups_.resize(static_cast<std::size_t>(group_id) + 1);
    instance_.groups_[static_cast<std::size_t>(group_id)].push_back(item_id);
}

Instance InstanceBuilder::build()
{
    Instance instance = std::move(instance_);
    // Moving leaves the capacity, a plain integer, at its old value; the fresh instance brings it
    // back to 0 along with the lists.
    instance_ = Instance();
    return instance;
}

std::ostream& Instance::format(std::ostream& os, int verbosity_level) const
{
    if (verbosity_level >= 1) {
        os << "Number of groups:  " << number_of_groups() << std::endl
           << "Number of items:   " << number_of_items() << std::endl
           << "Capacity:          " << capacity() << std::endl;
    }
    if (verbosity_level >= 2) {
        os << std::endl
           << std::setw(12) << "Group" << std::setw(12) << "Size" << std::endl
           << std::setw(12) << "-----" << std::setw(12) << "----" << std::endl;
        for (GroupId group_id = 0; group_id < number_of_groups(); ++group_id)
            os << std::setw(12) << group_id << std::setw(12) << group(group_id).size() << std::endl;
        os << std::endl
           << std::setw(12) << "Item" << std::setw(12) << "Group" << std::setw(12) << "Weight" << std::endl
           << std::setw(12) << "----" << std::setw(12) << "-----" << std::setw(12) << "------" << std::endl;
        for (ItemId item_id = 0; item_id < number_of_items(); ++item_id)
            os << std::setw(12) << item_id << std::setw(12) << item(item_id).group_id << std::setw(12)
               << item(item_id).weight << std::endl;
    }
    return os;
}

}  // namespace multiplechoicesubsetsum
