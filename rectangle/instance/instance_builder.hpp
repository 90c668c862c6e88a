#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/packing/instance_limits.hpp"
#include "rectangle/packing/semi_trailer_truck_data.hpp"

#include <istream>
#include <string_view>
#include <vector>

namespace packing::rectangle {

// Limits of a built instance beside those of every packing instance (`instance_limits.hpp`):
// every bin of a solution keeps two weights per group id.
inline constexpr GroupId kMaxNumberOfGroups = 1'024;

// The only way to make an `Instance`: setters test their arguments, `build` resolves the
// defaults, validates the whole instance and derives its totals and indexes. Every refusal is
// an invalid-argument error whose message starts with the raising operation's signature; a
// refused setter changes nothing. After `build` the builder starts over empty.
class InstanceBuilder {
public:
    // Settings (objective, unloading constraint, leftover mode, axle checks, weight tolerance,
    // feasibility callback), taken over as given; the copies of an instance set them from it.
    void set_objective(Objective objective) { instance_.objective_ = objective; }
    void set_unloading_constraint(UnloadingConstraint unloading_constraint)
    {
        instance_.unloading_constraint_ = unloading_constraint;
    }
    void set_leftover_mode(LeftoverMode leftover_mode) { instance_.leftover_mode_ = leftover_mode; }
    void set_group_axle_checks(std::vector<bool> group_axle_checks)
    {
        instance_.group_axle_checks_ = std::move(group_axle_checks);
    }
    // 0 lets the build derive the tolerance from the largest weight limit.
    void set_weight_tolerance(double weight_tolerance) { instance_.weight_tolerance_ = weight_tolerance; }
    void set_feasibility_callback(FeasibilityCallback feasibility_callback)
    {
        instance_.feasibility_callback_ = std::move(feasibility_callback);
    }
    // The settings of a sub-instance taken from its source: unloading constraint, leftover mode,
    // axle checks and weight tolerance. Not the objective, which the caller chooses, nor the
    // feasibility callback, which judges solutions in the source's ids.
    void copy_settings(const Instance& source);

    // Bin types.
    BinTypeId add_bin_type(Length x, Length y);
    void set_bin_type_rect(BinTypeId bin_type_id, Length x, Length y);
    // -1 sets the cost to the bin's area.
    void set_bin_type_cost(BinTypeId bin_type_id, Cost cost);
    // -1: unlimited (as many bins as items).
    void set_bin_type_copies(BinTypeId bin_type_id, BinCount copies);
    void set_bin_type_copies_min(BinTypeId bin_type_id, BinCount copies_min);
    void set_bin_type_maximum_weight(BinTypeId bin_type_id, Weight maximum_weight);
    void set_bin_type_semi_trailer_truck_parameters(BinTypeId bin_type_id, const SemiTrailerTruckData& data);
    void add_bin_type_eligibility(BinTypeId bin_type_id, EligibilityId eligibility_id);
    DefectId add_defect(BinTypeId bin_type_id, Length x, Length y, Length width, Length height);
    ResourceId add_bin_type_resource(BinTypeId bin_type_id, double capacity, bool penalize, double penalty);
    // The item type id is tested by `build`, so consumptions may name item types added later.
    void add_resource_consumption(BinTypeId bin_type_id, ResourceId resource_id, ItemTypeId item_type_id,
                                  const std::vector<double>& schedule);

    // Item types.
    ItemTypeId add_item_type(Length x, Length y, bool oriented);
    void set_item_type_profit(ItemTypeId item_type_id, Profit profit);
    // -1: unlimited (knapsack only; resolved by `build` from the bins' area).
    void set_item_type_copies(ItemTypeId item_type_id, ItemCount copies);
    // -1: resolved by `build` (all copies, or none for a knapsack).
    void set_item_type_copies_min(ItemTypeId item_type_id, ItemCount copies_min);
    void set_item_type_group(ItemTypeId item_type_id, GroupId group_id);
    void set_item_type_weight(ItemTypeId item_type_id, Weight weight);
    void set_item_type_eligibility(ItemTypeId item_type_id, EligibilityId eligibility_id);

    // Copies of types of another instance, for sub-instances. Bin types come first: a copied
    // item type brings its consumptions of the bin types copied so far.
    BinTypeId add_bin_type(const Instance& source, BinTypeId source_bin_type_id);
    ItemTypeId add_item_type(const Instance& source, ItemTypeId source_item_type_id);
    // Source id -> id here, -1 where not copied.
    const std::vector<BinTypeId>& bin_type_id_map() const { return bin_type_id_map_; }
    const std::vector<ItemTypeId>& item_type_id_map() const { return item_type_id_map_; }

    // Fills the builder from an instance document. Calls made before a failure stay made; the
    // caller then discards the builder.
    void read(std::istream& is);

    // Validates and completes the instance and hands it over. After a failure the builder must
    // be discarded.
    Instance build();

private:
    void check_bin_type_id(const char* signature, BinTypeId bin_type_id) const;
    void check_item_type_id(const char* signature, ItemTypeId item_type_id) const;
    BinType& bin_type(BinTypeId bin_type_id) { return instance_.bin_types_[static_cast<std::size_t>(bin_type_id)]; }
    ItemType& item_type(ItemTypeId item_type_id)
    {
        return instance_.item_types_[static_cast<std::size_t>(item_type_id)];
    }

    // Steps of `build`, in order. Their refusals carry the signature of `build`.
    void resolve_item_types_unlimited_copies();
    void complete_item_types(std::string_view signature);
    void complete_bin_types(std::string_view signature);
    void index_eligible_item_types(std::string_view signature);
    void index_resource_consumptions(std::string_view signature);
    void build_groups(std::string_view signature);
    void check_open_dimension(std::string_view signature);
    void count_fixed_items(std::string_view signature);

    Instance instance_;
    std::vector<BinTypeId> bin_type_id_map_;
    std::vector<ItemTypeId> item_type_id_map_;
};

}  // namespace packing::rectangle
