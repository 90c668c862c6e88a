/*
 * Builds subset-sum instances step by step and prints them. The setters reject negative numbers
 * before touching the instance, so a refused call changes nothing; build then hands over the
 * collected data.
 */
#include "rectangle/subsetsum/instance.hpp"

#include <iomanip>
#include <stdexcept>
#include <string>

namespace subsetsum {

void InstanceBuilder::set_capacity(Weight capacity)
{
    if (capacity < 0)
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__) + ": invalid 'capacity'; capacity: "
                                    + std::to_string(capacity) + ".");
    instance_.capacity_ = capacity;
}

void InstanceBuilder::add_item(Weight weight)
{
    if (weight < 0)
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__) + ": invalid 'weight'; weight: "
                                    + std::to_string(weight) + ".");
    instance_.weights_.push_back(weight);
}

Instance InstanceBuilder::build()
{
    Instance instance = std::move(instance_);
    // A moved-from object has unspecified contents, so it is replaced by a fresh instance and the
    // builder can start again.
    instance_ = Instance();
    return instance;
}

std::ostream& Instance::format(std::ostream& os, int verbosity_level) const
{
    if (verbosity_level >= 1)
        os << "Number of items:  " << number_of_items() << std::endl << "Capacity:         " << capacity() << std::endl;
    // Level 2 adds the item table to the two summary lines of level 1; level 0 writes nothing.
    if (verbosity_level >= 2) {
        os << std::endl
           << std::setw(12) << "Item" << std::setw(12) << "Weight" << std::endl
           << std::setw(12) << "----" << std::setw(12) << "------" << std::endl;
        for (ItemId item_id = 0; item_id < number_of_items(); ++item_id)
            os << std::setw(12) << item_id << std::setw(12) << weight(item_id) << std::endl;
    }
    return os;
}

}  // namespace subsetsum
