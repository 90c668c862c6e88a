#pragma once

#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/packing/instance_limits.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace packing::onedimensional {

// The only way to make an `Instance`: setters test their arguments, `build` resolves the
// defaults, validates the whole instance and derives its totals. Every refusal is an
// invalid-argument error whose message starts with the raising operation's signature; a
// refused setter changes nothing. `build` hands the instance over; the builder then starts
// over empty.
class InstanceBuilder {
public:
    void set_objective(Objective objective) { instance_.objective_ = objective; }
    // 0 lets the build derive the tolerance from the largest weight limit.
    void set_weight_tolerance(double weight_tolerance) { instance_.weight_tolerance_ = weight_tolerance; }
    void set_feasibility_callback(FeasibilityCallback feasibility_callback)
    {
        instance_.feasibility_callback_ = std::move(feasibility_callback);
    }
    // The instance-wide settings of a sub-instance: the weight tolerance. The feasibility
    // callback judges complete packings of its own instance and is not passed on.
    void copy_settings(const Instance& source) { set_weight_tolerance(source.weight_tolerance()); }

    // Bin types.
    BinTypeId add_bin_type(Length length);
    // -1 sets the cost to the bin's length.
    void set_bin_type_cost(BinTypeId bin_type_id, Cost cost);
    // -1: unlimited (as many bins as items).
    void set_bin_type_copies(BinTypeId bin_type_id, BinCount copies);
    void set_bin_type_copies_min(BinTypeId bin_type_id, BinCount copies_min);
    void set_bin_type_maximum_weight(BinTypeId bin_type_id, Weight maximum_weight);
    void add_bin_type_eligibility(BinTypeId bin_type_id, EligibilityId eligibility_id);
    ResourceId add_bin_type_resource(BinTypeId bin_type_id, double capacity, bool penalize, double penalty);
    void add_resource_consumption(BinTypeId bin_type_id, ResourceId resource_id, ItemTypeId item_type_id,
                                  const std::vector<double>& schedule);

    // Item types.
    ItemTypeId add_item_type(Length length);
    void set_item_type_length(ItemTypeId item_type_id, Length length);
    void set_item_type_profit(ItemTypeId item_type_id, Profit profit);
    // -1: unlimited (knapsack only; resolved by `build` from the bins' length).
    void set_item_type_copies(ItemTypeId item_type_id, ItemCount copies);
    // -1: resolved by `build` (all copies, or none for a knapsack).
    void set_item_type_copies_min(ItemTypeId item_type_id, ItemCount copies_min);
    void set_item_type_weight(ItemTypeId item_type_id, Weight weight);
    void set_item_type_nesting_length(ItemTypeId item_type_id, Length nesting_length);
    void set_item_type_maximum_stackability(ItemTypeId item_type_id, ItemCount maximum_stackability);
    void set_item_type_maximum_weight_after(ItemTypeId item_type_id, Weight maximum_weight_after);
    void set_item_type_eligibility(ItemTypeId item_type_id, EligibilityId eligibility_id);
    void add_item_type_precedence(ItemTypeId dominated_item_type_id, ItemTypeId dominating_item_type_id);

    // Copies of types of another instance, for sub-instances. Bin types come first, with
    // their resources in order: a copied item type brings its consumptions of the bin types
    // copied so far, and the precedences between copied item types come back at `build`.
    BinTypeId add_bin_type(const Instance& source, BinTypeId source_bin_type_id);
    ItemTypeId add_item_type(const Instance& source, ItemTypeId source_item_type_id);
    // Source id -> id here, -1 where not copied.
    const std::vector<BinTypeId>& bin_type_id_map() const { return bin_type_id_map_; }
    const std::vector<ItemTypeId>& item_type_id_map() const { return item_type_id_map_; }

    // Replaces unlimited item copies by the copies that fill every bin; called by `build`.
    void resolve_item_types_unlimited_copies();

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
    void add_pending_precedences();
    void complete_item_types(std::string_view signature);
    void complete_bin_types(std::string_view signature);
    void index_eligible_item_types(std::string_view signature);
    void index_resource_consumptions(std::string_view signature);
    void count_fixed_items(std::string_view signature);

    Instance instance_;
    std::vector<BinTypeId> bin_type_id_map_;
    std::vector<ItemTypeId> item_type_id_map_;
    // Per precedence of a source instance: the copies of its two item types, -1 until copied.
    std::vector<Precedence> pending_precedences_;
};

}  // namespace packing::onedimensional
