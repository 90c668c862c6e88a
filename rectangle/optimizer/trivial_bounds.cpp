#include "rectangle/optimizer/trivial_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace packing::rectangle {
namespace {

// Fills the bins' total area with the most profitable items per unit of area, the last one
// cut to the area that is left.
double fractional_knapsack_bound(const Instance& instance)
{
    std::vector<ItemTypeId> item_type_ids;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item_type = instance.item_type(item_type_id);
        // An item that loses profit never raises the optimum, so an upper bound leaves it out.
        if (item_type.profit > 0 && instance.item_type_fits_some_bin(item_type_id))
            item_type_ids.push_back(item_type_id);
    }
    std::sort(item_type_ids.begin(), item_type_ids.end(), [&instance](ItemTypeId a, ItemTypeId b) {
        const ItemType& item_a = instance.item_type(a);
        const ItemType& item_b = instance.item_type(b);
        return item_a.profit * static_cast<double>(item_b.area()) > item_b.profit * static_cast<double>(item_a.area());
    });

    Area remaining = instance.total_bin_area();
    double profit = 0;
    for (const ItemTypeId item_type_id : item_type_ids) {
        if (remaining <= 0)
            break;
        const ItemType& item_type = instance.item_type(item_type_id);
        const Area area = item_type.area();
        if (area <= 0)
            continue;
        Area all_copies_area = 0;
        const bool all_copies_fit =
            !__builtin_mul_overflow(area, Area{item_type.copies}, &all_copies_area) && all_copies_area <= remaining;
        if (!all_copies_fit) {
            profit += static_cast<double>(remaining) / static_cast<double>(area) * item_type.profit;
            remaining = 0;
        } else {
            remaining -= all_copies_area;
            profit += static_cast<double>(item_type.copies) * item_type.profit;
        }
    }
    return profit;
}

// The smallest number of bins whose areas can hold the items' total area: the largest bins
// are counted first, so the count is a lower bound whatever the order of the bin types.
std::int64_t area_bin_packing_bound(const Instance& instance)
{
    std::vector<BinTypeId> bin_type_ids(static_cast<std::size_t>(instance.number_of_bin_types()));
    std::iota(bin_type_ids.begin(), bin_type_ids.end(), 0);
    std::stable_sort(bin_type_ids.begin(), bin_type_ids.end(), [&instance](BinTypeId a, BinTypeId b) {
        return instance.bin_type(a).area() > instance.bin_type(b).area();
    });

    Area remaining = instance.total_item_area();
    std::int64_t bound = 0;
    for (const BinTypeId bin_type_id : bin_type_ids) {
        const BinType& bin_type = instance.bin_type(bin_type_id);
        const Area bin_area = bin_type.area();
        if (remaining <= 0 || bin_area <= 0)
            break;
        const std::int64_t bins = std::min<std::int64_t>((remaining - 1) / bin_area + 1, bin_type.copies);
        bound += bins;
        remaining -= bins * bin_area;
    }
    return bound;
}

// Along the open direction: the items' total area spread over the fixed side, and no less
// than any item's extent along it (a turnable item counts with its shorter side).
std::int64_t open_dimension_bound(const Instance& instance, bool open_along_x)
{
    std::int64_t bound = 0;
    if (instance.number_of_bin_types() > 0) {
        const Rectangle& bin = instance.bin_type(0).rect;
        const Length fixed_side = open_along_x ? bin.y : bin.x;
        const Area item_area = instance.total_item_area();
        if (fixed_side >= 1 && item_area > 0)
            bound = (item_area - 1) / fixed_side + 1;
    }
    for (const ItemType& item_type : instance.item_types()) {
        const Length along = open_along_x ? item_type.rect.x : item_type.rect.y;
        const Length extent = item_type.oriented ? along : std::min(item_type.rect.x, item_type.rect.y);
        bound = std::max(bound, extent);
    }
    return bound;
}

}  // namespace

double resource_penalty_term(const Instance& instance)
{
    double term = 0;
    for (const BinType& bin_type : instance.bin_types()) {
        double per_bin = 0;
        for (const BinTypeResource& resource : bin_type.resources)
            if (resource.penalize && resource.penalty < 0)
                per_bin += std::fabs(resource.penalty);
        term += static_cast<double>(bin_type.copies) * per_bin;
    }
    return term;
}

void update_trivial_bounds(const Instance& instance, AlgorithmFormatter& formatter)
{
    switch (instance.objective()) {
    case Objective::Knapsack:
        formatter.update_knapsack_bound(fractional_knapsack_bound(instance) + resource_penalty_term(instance));
        return;
    case Objective::OpenDimensionX:
        formatter.update_open_dimension_x_bound(open_dimension_bound(instance, true));
        return;
    case Objective::OpenDimensionY:
        formatter.update_open_dimension_y_bound(open_dimension_bound(instance, false));
        return;
    case Objective::BinPacking:
        formatter.update_bin_packing_bound(area_bin_packing_bound(instance));
        return;
    default:
        return;
    }
}

}  // namespace packing::rectangle
