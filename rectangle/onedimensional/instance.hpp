#pragma once

#include "rectangle/packing/feasibility_callback_result.hpp"
#include "rectangle/packing/objective.hpp"
#include "rectangle/packing/quantities.hpp"
#include "rectangle/packing/resource.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

namespace packing::onedimensional {

class Solution;

// Extra verdict on a complete bin list beyond what the solution checks itself; the default
// accepts everything. May be called from several threads at once.
using FeasibilityCallback = std::function<FeasibilityCallbackResult(const Solution&)>;

FeasibilityCallbackResult default_feasibility_callback(const Solution& solution);

// An item put in every bin of a bin type in advance. No operation of this engine adds one; the
// build still counts them.
struct FixedItem {
    ItemTypeId item_type_id = -1;
};

struct BinType {
    Length length = 0;
    Cost cost = 0;
    BinCount copies = 1;  // -1: as many as there are items, resolved by the build
    BinCount copies_min = 0;
    Weight maximum_weight = std::numeric_limits<double>::infinity();
    std::vector<EligibilityId> eligibility_ids;
    std::vector<FixedItem> fixed_items;
    std::vector<Resource> resources;        // a resource id is the index here
    std::vector<ItemTypeId> item_type_ids;  // eligible item types, ascending; set by the build

    ResourceId number_of_resources() const { return static_cast<ResourceId>(resources.size()); }
};

struct ItemType {
    Length length = 0;
    Profit profit = 0;
    ItemCount copies = 1;       // -1: unlimited until the build (knapsack only)
    ItemCount copies_min = -1;  // -1 until the build resolves it
    Weight weight = 0;
    // How far this item overlaps the item before it in the same bin.
    Length nesting_length = 0;
    // Most items a bin that holds this item may hold.
    ItemCount maximum_stackability = std::numeric_limits<ItemCount>::max();
    // Most weight the items packed after this one in its bin may add up to.
    Weight maximum_weight_after = std::numeric_limits<double>::infinity();
    EligibilityId eligibility_id = -1;  // -1: fits every bin type
    // Positions in the instance's precedence list where this item type is first (dominated)
    // and second (dominating).
    std::vector<std::int64_t> precedences_as_first;
    std::vector<std::int64_t> precedences_as_second;
    ItemCount number_of_fixed_copies = 0;  // set by the build
    // Per bin type: which resources this item type consumes and where its entry lies. Set by
    // the build, one (possibly empty) list per bin type.
    std::vector<std::vector<ResourceConsumptionIndex>> resource_consumptions;

    // The length an item adds to a bin behind another item; a negative nesting counts as none.
    Length nested_length() const { return length - std::max<Length>(0, nesting_length); }
};

// The size the packing meta-algorithms weigh items and bins by: the length.
inline Length packing_size(const ItemType& item_type) { return item_type.length; }
inline Length packing_size(const BinType& bin_type) { return bin_type.length; }

// An ordered pair of item types; the search and the reduction give it its effect.
struct Precedence {
    ItemTypeId dominated_item_type_id = -1;
    ItemTypeId dominating_item_type_id = -1;
};

// A one-dimensional packing instance: items of given lengths, packed end to end into bins. Made
// only by `InstanceBuilder`, never changed afterwards, and read without locks by every thread.
class Instance {
public:
    Objective objective() const { return objective_; }
    double weight_tolerance() const { return weight_tolerance_; }
    const FeasibilityCallback& feasibility_callback() const { return feasibility_callback_; }

    BinTypeId number_of_bin_types() const { return static_cast<BinTypeId>(bin_types_.size()); }
    const std::vector<BinType>& bin_types() const { return bin_types_; }
    const BinType& bin_type(BinTypeId bin_type_id) const { return bin_types_[index(bin_type_id)]; }
    ItemTypeId number_of_item_types() const { return static_cast<ItemTypeId>(item_types_.size()); }
    const std::vector<ItemType>& item_types() const { return item_types_; }
    const ItemType& item_type(ItemTypeId item_type_id) const { return item_types_[index(item_type_id)]; }
    const std::vector<Precedence>& precedences() const { return precedences_; }

    // Bins, one entry per bin: all bins of type 0 first, then type 1, and so on, each with the
    // summed length of the bins before it.
    BinPos number_of_bins() const { return static_cast<BinPos>(bin_type_ids_.size()); }
    const std::vector<BinTypeId>& bin_type_ids() const { return bin_type_ids_; }
    BinTypeId bin_type_id(BinPos bin_pos) const { return bin_type_ids_[index(bin_pos)]; }
    Length previous_bins_length(BinPos bin_pos) const { return previous_bins_length_[index(bin_pos)]; }

    // Totals derived by the build.
    Length total_bin_length() const { return total_bin_length_; }
    Cost largest_bin_cost() const { return largest_bin_cost_; }
    ItemCount number_of_items() const { return number_of_items_; }
    Length total_item_length() const { return total_item_length_; }
    Profit total_item_profit() const { return total_item_profit_; }
    Profit largest_item_profit() const { return largest_item_profit_; }
    // The item type with the most profit per unit of length (lowest id on ties); -1 without any.
    ItemTypeId most_efficient_item_type_id() const { return most_efficient_item_type_id_; }
    ItemCount largest_item_copies() const { return largest_item_copies_; }
    // Every item type has at least as many copies as fit end to end in the longest bin, so no
    // copies limit ever binds.
    bool copies_unbounded() const { return copies_unbounded_; }

    // The item type fits the bin type's length and the bin type accepts it.
    bool item_type_fits(ItemTypeId item_type_id, BinTypeId bin_type_id) const;
    bool item_type_fits_some_bin_type(ItemTypeId item_type_id) const;
    // One bin type, with at least one resource.
    bool has_single_bin_type_with_resources() const;
    // One bin type with a finite weight limit, and some item type that weighs something (a
    // weight that is not a number counts as weighing).
    bool has_weight_constraint() const;
    // 0 without bin types.
    Length largest_bin_length() const;
    // The most profit that penalized resources with a negative penalty can add: each bin's
    // copies times the penalties' magnitudes. Knapsack bounds include it.
    Profit resource_penalty_gain() const;

    // The aligned instance report: nothing at level 0, totals from 1, tables from 2.
    std::ostream& format(std::ostream& os, int verbosity_level) const;

private:
    friend class InstanceBuilder;

    template <typename Integer>
    static std::size_t index(Integer value) { return static_cast<std::size_t>(value); }

    Objective objective_ = Objective::BinPacking;
    double weight_tolerance_ = 0;
    FeasibilityCallback feasibility_callback_ = default_feasibility_callback;

    std::vector<BinType> bin_types_;
    std::vector<ItemType> item_types_;
    std::vector<Precedence> precedences_;

    std::vector<BinTypeId> bin_type_ids_;
    std::vector<Length> previous_bins_length_;
    Length total_bin_length_ = 0;
    Cost largest_bin_cost_ = 0;
    ItemCount number_of_items_ = 0;
    Length total_item_length_ = 0;
    Profit total_item_profit_ = 0;
    Profit largest_item_profit_ = 0;
    ItemTypeId most_efficient_item_type_id_ = -1;
    ItemCount largest_item_copies_ = 0;
    bool copies_unbounded_ = true;
};

}  // namespace packing::onedimensional
