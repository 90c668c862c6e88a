#pragma once

#include "rectangle/instance/bin_type.hpp"
#include "rectangle/instance/item_type.hpp"
#include "rectangle/instance/leftover_mode.hpp"
#include "rectangle/packing/feasibility_callback_result.hpp"
#include "rectangle/packing/objective.hpp"
#include "rectangle/packing/quantities.hpp"
#include "rectangle/instance/unloading_constraint.hpp"

#include <functional>
#include <ostream>
#include <vector>

namespace packing::rectangle {

class Solution;

// Extra verdict on a solution beyond copies and resources; the default accepts everything.
// May be called from several threads at once.
using FeasibilityCallback = std::function<FeasibilityCallbackResult(const Solution&)>;

FeasibilityCallbackResult default_feasibility_callback(const Solution& solution);

struct Group {
    std::vector<ItemTypeId> item_type_ids;  // ascending
    ItemCount number_of_items = 0;          // sum of their copies
};

// A rectangle packing instance. Made only by `InstanceBuilder`, never changed afterwards, and
// read without locks by every algorithm thread.
class Instance {
public:
    // Settings.
    Objective objective() const { return objective_; }
    UnloadingConstraint unloading_constraint() const { return unloading_constraint_; }
    LeftoverMode leftover_mode() const { return leftover_mode_; }
    const std::vector<bool>& group_axle_checks() const { return group_axle_checks_; }
    // Axle loads of a group are tested unless its flag exists and is false.
    bool checks_group_axles(GroupId group_id) const;
    double weight_tolerance() const { return weight_tolerance_; }
    const FeasibilityCallback& feasibility_callback() const { return feasibility_callback_; }

    // Types.
    BinTypeId number_of_bin_types() const { return static_cast<BinTypeId>(bin_types_.size()); }
    const std::vector<BinType>& bin_types() const { return bin_types_; }
    const BinType& bin_type(BinTypeId bin_type_id) const { return bin_types_[index(bin_type_id)]; }
    ItemTypeId number_of_item_types() const { return static_cast<ItemTypeId>(item_types_.size()); }
    const std::vector<ItemType>& item_types() const { return item_types_; }
    const ItemType& item_type(ItemTypeId item_type_id) const { return item_types_[index(item_type_id)]; }
    GroupId number_of_groups() const { return static_cast<GroupId>(groups_.size()); }
    const std::vector<Group>& groups() const { return groups_; }
    const Group& group(GroupId group_id) const { return groups_[index(group_id)]; }

    // Bins, one entry per bin: all bins of type 0 first, then type 1, and so on.
    BinPos number_of_bins() const { return static_cast<BinPos>(bin_type_ids_.size()); }
    const std::vector<BinTypeId>& bin_type_ids() const { return bin_type_ids_; }
    BinTypeId bin_type_id(BinPos bin_pos) const { return bin_type_ids_[index(bin_pos)]; }
    const std::vector<Area>& previous_bins_area() const { return previous_bins_area_; }
    Area previous_bins_area(BinPos bin_pos) const { return previous_bins_area_[index(bin_pos)]; }

    // Totals derived by the build.
    Area total_bin_area() const { return total_bin_area_; }
    Length total_bin_width() const { return total_bin_width_; }
    Length total_bin_height() const { return total_bin_height_; }
    Weight total_bin_weight() const { return total_bin_weight_; }
    Cost largest_bin_cost() const { return largest_bin_cost_; }
    DefectId number_of_defects() const { return number_of_defects_; }
    ItemCount number_of_items() const { return number_of_items_; }
    Area total_item_area() const { return total_item_area_; }
    Length total_item_width() const { return total_item_width_; }
    Length total_item_height() const { return total_item_height_; }
    Length smallest_item_height() const { return smallest_item_height_; }
    Length smallest_item_width() const { return smallest_item_width_; }
    Weight total_item_weight() const { return total_item_weight_; }
    Profit total_item_profit() const { return total_item_profit_; }
    Profit largest_item_profit() const { return largest_item_profit_; }
    ItemCount largest_item_copies() const { return largest_item_copies_; }

    // The item fits as it is, or turned when it may turn, and the bin type accepts it.
    bool item_type_fits_bin_type(ItemTypeId item_type_id, BinTypeId bin_type_id) const;
    bool item_type_fits_some_bin(ItemTypeId item_type_id) const;
    bool all_item_types_oriented() const;
    bool single_bin_type_has_resources() const;
    bool single_bin_type_has_weight_constraint() const;
    // Where an item type consumes resources of a bin type (only schedules that are not empty).
    const std::vector<ResourceConsumptionIndex>& resource_consumptions(ItemTypeId item_type_id,
                                                                      BinTypeId bin_type_id) const;

    // The aligned instance report: nothing at level 0, totals from 1, tables from 2.
    std::ostream& format(std::ostream& os, int verbosity_level) const;

private:
    friend class InstanceBuilder;

    template <typename Integer>
    static std::size_t index(Integer value) { return static_cast<std::size_t>(value); }

    Objective objective_ = Objective::BinPacking;
    UnloadingConstraint unloading_constraint_ = UnloadingConstraint::None;
    LeftoverMode leftover_mode_ = LeftoverMode::Area;
    std::vector<bool> group_axle_checks_;
    double weight_tolerance_ = 0;
    FeasibilityCallback feasibility_callback_ = default_feasibility_callback;

    std::vector<BinType> bin_types_;
    std::vector<ItemType> item_types_;

    std::vector<BinTypeId> bin_type_ids_;
    std::vector<Area> previous_bins_area_;
    Area total_bin_area_ = 0;
    Length total_bin_width_ = 0;
    Length total_bin_height_ = 0;
    Weight total_bin_weight_ = 0;
    Cost largest_bin_cost_ = 0;
    DefectId number_of_defects_ = 0;
    ItemCount number_of_items_ = 0;
    std::vector<Group> groups_;
    Area total_item_area_ = 0;
    Length total_item_width_ = 0;
    Length total_item_height_ = 0;
    Length smallest_item_height_ = 0;
    Length smallest_item_width_ = 0;
    Weight total_item_weight_ = 0;
    Profit total_item_profit_ = 0;
    Profit largest_item_profit_ = 0;
    ItemCount largest_item_copies_ = 0;
};

}  // namespace packing::rectangle
