/*
 * Keeps the membership flags, item count, weight and profit of a solution in step, so that its
 * totals, its feasibility and both reports need no pass over the items to recount them.
 */
#include "rectangle/knapsack/solution.hpp"

#include "rectangle/packing/ratio.hpp"

#include <iomanip>

namespace knapsack {

// The item must be out: a second add would count its weight and profit again while its flag stays
// 1.
void Solution::add(ItemId item_id)
{
    const Item& item = instance_->item(item_id);
    contains_[static_cast<std::size_t>(item_id)] = 1;
    ++number_of_items_;
    weight_ += item.weight;
    profit_ += item.profit;
}

void Solution::remove(ItemId item_id)
{
    const Item& item = instance_->item(item_id);
    contains_[static_cast<std::size_t>(item_id)] = 0;
    --number_of_items_;
    weight_ -= item.weight;
    profit_ -= item.profit;
}

// Ignores the capacity, so the result may be infeasible; on a solution that already holds items,
// those would count twice.
void Solution::fill()
{
    for (ItemId item_id = 0; item_id < instance_->number_of_items(); ++item_id)
        add(item_id);
}

std::ostream& Solution::format(std::ostream& os, int verbosity_level) const
{
    if (verbosity_level >= 1) {
        os << "Number of items:  " << packing::RatioI{number_of_items_, instance_->number_of_items()} << std::endl
           << "Weight:           " << packing::RatioI{weight_, instance_->capacity()} << std::endl
           << "Profit:           " << profit_ << std::endl
           << "Feasible:         " << (feasible() ? 1 : 0) << std::endl;
    }
    // Level 2 extends level 1: the statistics above are printed as well.
    if (verbosity_level >= 2) {
        os << std::endl << std::setw(12) << "Item" << std::endl << std::setw(12) << "----" << std::endl;
        for (ItemId item_id = 0; item_id < instance_->number_of_items(); ++item_id)
            if (contains(item_id))
                os << std::setw(12) << item_id << std::endl;
    }
    return os;
}

nlohmann::json Solution::to_json() const
{
    return {{"NumberOfItems", number_of_items_}, {"Feasible", feasible()}, {"Weight", weight_}, {"Profit", profit_}};
}

}  // namespace knapsack
