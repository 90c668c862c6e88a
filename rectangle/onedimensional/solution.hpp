#pragma once

#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/packing/quantities.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace packing::onedimensional {

struct SolutionItem {
    ItemTypeId item_type_id = -1;
    // From the start of its bin; set when the bin's statistics are computed.
    Length start = 0;
};

// One bin of a solution; `copies` identical bins share its items.
struct SolutionBin {
    BinTypeId bin_type_id = -1;
    BinCount copies = 1;
    // Where the last item of one copy ends (0 when empty), and the items' weight.
    Length length = 0;
    Weight weight = 0;
    std::vector<SolutionItem> items;  // in packing order
    // The smallest maximum stackability of the items, and how much more weight they allow
    // after them; -1 while the bin is empty.
    ItemCount maximum_stackability = -1;
    Weight remaining_weight = -1.0;
    std::vector<double> resource_usage;  // per resource of the bin type, in one copy
};

// One packing of a one-dimensional instance: bins with their items end to end (with nesting),
// and statistics and feasibility flags kept up to date bin by bin, so that comparing two
// solutions reads stored numbers only.
class Solution {
public:
    // The empty solution: no bins; feasible only when no item type is mandatory.
    explicit Solution(const Instance& instance);

    const Instance& instance() const { return *instance_; }

    // Adds an empty bin and returns its position. Refuses (invalid argument) an unknown bin
    // type; the solution is then unchanged.
    BinPos add_bin(BinTypeId bin_type_id, BinCount copies);
    // Appends bin `bin_pos` of another solution with `copies` copies. Non-empty id lists map
    // that solution's bin type and item type ids to this instance's (sub-instances,
    // reductions); empty lists keep the ids. A bin type outside the bin type list is a runtime
    // error, an unknown bin position or id an invalid argument; the solution is then unchanged.
    void append(const Solution& solution, BinPos bin_pos, BinCount copies, const std::vector<BinTypeId>& bin_type_ids,
                const std::vector<ItemTypeId>& item_type_ids);
    // Appends every bin of another solution, each with its own copies.
    void append(const Solution& solution, const std::vector<BinTypeId>& bin_type_ids,
                const std::vector<ItemTypeId>& item_type_ids);

    // True when `solution` is strictly better for the instance's objective. Raises a logic
    // error for objectives that have no comparison.
    bool operator<(const Solution& solution) const;

    // The statistics object of the outputs.
    nlohmann::json to_json() const;
    // The text report: nothing at level 0, statistics from 1, bins from 2, items from 3.
    std::ostream& format(std::ostream& os, int verbosity_level) const;

    BinPos number_of_different_bins() const { return static_cast<BinPos>(bins_.size()); }
    const std::vector<SolutionBin>& bins() const { return bins_; }
    const SolutionBin& bin(BinPos bin_pos) const { return bins_[static_cast<std::size_t>(bin_pos)]; }

    BinCount number_of_bins() const { return number_of_bins_; }
    std::int64_t number_of_items() const { return number_of_items_; }
    // Bins up to the last one with items, less the free end of that bin.
    Length used_length() const { return used_length_; }
    Length bin_length() const { return bin_length_; }
    Length item_length() const { return item_length_; }
    // What the items take up, nesting counted.
    Length item_nested_length() const { return item_nested_length_; }
    Profit profit() const { return profit_; }
    Cost cost() const { return cost_; }
    BinCount bin_copies(BinTypeId bin_type_id) const { return bin_copies_[static_cast<std::size_t>(bin_type_id)]; }
    ItemCount item_copies(ItemTypeId item_type_id) const
    {
        return item_copies_[static_cast<std::size_t>(item_type_id)];
    }
    const std::vector<ItemCount>& item_copies() const { return item_copies_; }
    ItemCount item_types_below_minimum() const { return item_types_below_minimum_; }

    Length waste() const { return used_length_ - item_nested_length_; }
    Length full_waste() const { return bin_length_ - item_nested_length_; }
    // As fractions of the used and the full bin length (0 without length).
    double waste_percentage() const;
    double full_waste_percentage() const;

    // Each flag starts true and stays false once a bin breaks its rule.
    bool bin_length_respected() const { return bin_length_respected_; }
    bool bin_weight_respected() const { return bin_weight_respected_; }
    bool maximum_stackability_respected() const { return maximum_stackability_respected_; }
    bool maximum_weight_after_respected() const { return maximum_weight_after_respected_; }
    bool item_copies_respected() const { return item_copies_respected_; }
    // Bin packing only: each bin type fully used before the next. Not part of `feasible`.
    bool bin_type_usage_order_respected() const { return bin_type_usage_order_respected_; }
    bool resources_respected() const { return resources_respected_; }
    bool eligibility_respected() const { return eligibility_respected_; }
    bool callback_feasible() const { return callback_feasible_; }
    const std::vector<std::string>& callback_notes() const { return callback_notes_; }
    // Every flag but the usage order holds and no item type is below its minimum.
    bool feasible() const { return feasible_; }

private:
    friend class SolutionBuilder;

    void check_bin_type_id(const char* signature, BinTypeId bin_type_id) const;
    void check_item_type_id(const char* signature, ItemTypeId item_type_id) const;
    // Adds the last bin to the statistics, once, after its items are final.
    void update_indicators(BinPos bin_pos);
    void update_usage_order();

    const Instance* instance_;
    std::vector<SolutionBin> bins_;
    BinCount number_of_bins_ = 0;
    std::int64_t number_of_items_ = 0;
    Length used_length_ = 0;
    Length bin_length_ = 0;
    Length item_length_ = 0;
    Length item_nested_length_ = 0;
    Profit profit_ = 0;
    Cost cost_ = 0;
    std::vector<BinCount> bin_copies_;
    std::vector<ItemCount> item_copies_;
    ItemCount item_types_below_minimum_ = 0;
    bool bin_length_respected_ = true;
    bool bin_weight_respected_ = true;
    bool maximum_stackability_respected_ = true;
    bool maximum_weight_after_respected_ = true;
    bool item_copies_respected_ = true;
    bool bin_type_usage_order_respected_ = true;
    bool resources_respected_ = true;
    bool eligibility_respected_ = true;
    bool callback_feasible_ = true;
    std::vector<std::string> callback_notes_;
    bool feasible_ = true;
};

}  // namespace packing::onedimensional
