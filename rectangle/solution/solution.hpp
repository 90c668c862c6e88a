#pragma once

#include "rectangle/instance/geometry.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/packing/quantities.hpp"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace packing::rectangle {

struct SolutionItem {
    ItemTypeId item_type_id = -1;
    Point bl_corner;
    // Turned by 90 degrees: the item spans its type's rect.y along x and rect.x along y.
    bool rotate = false;
};

// One bin of a solution; `copies` identical bins share its placements.
struct SolutionBin {
    BinTypeId bin_type_id = -1;
    BinCount copies = 1;
    std::vector<SolutionItem> items;  // in placement order
    // Derived from the items. Per group id g: total weight of the items of group g or higher,
    // and the sum of weight × middle x over the same items.
    std::vector<double> weight;
    std::vector<double> weighted_middle_x;
    std::vector<double> resource_usage;  // per resource of the bin type
};

// One packing of an instance: bins with their placed items, and statistics kept up to date
// bin by bin so that comparing two solutions reads stored numbers only. Geometry (bounds,
// overlaps, defects) is not checked here: the algorithms place items correctly and the
// desktop program checks every placement of the certificate.
class Solution {
public:
    // The empty solution: no bins; feasible only when no item type is mandatory.
    explicit Solution(const Instance& instance);

    const Instance& instance() const { return *instance_; }

    // Adds an empty bin and returns its position.
    BinPos add_bin(BinTypeId bin_type_id, BinCount copies);
    // Appends bin `bin_pos` of another solution with `copies` copies. Non-empty id lists map
    // that solution's bin type and item type ids to this instance's (sub-instances, reductions);
    // empty lists keep the ids. (No defaults: `append(s, {1}, {1})` must mean the maps.)
    void append(const Solution& solution, BinPos bin_pos, BinCount copies, const std::vector<BinTypeId>& bin_type_ids,
                const std::vector<ItemTypeId>& item_type_ids);
    // Appends every bin of another solution, each with its own copies.
    void append(const Solution& solution, const std::vector<BinTypeId>& bin_type_ids,
                const std::vector<ItemTypeId>& item_type_ids);

    // True when `solution` is strictly better for the instance's objective. Raises a logic
    // error for objectives that have no comparison.
    bool operator<(const Solution& solution) const;

    // The statistics object of the output.
    nlohmann::json to_json() const;
    // The text report: nothing at level 0, statistics from 1, bins from 2, items from 3.
    std::ostream& format(std::ostream& os, int verbosity_level) const;
    // The CSV certificate: "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID" and one row per bin,
    // defect and placed item.
    void write(std::ostream& os) const;

    BinPos number_of_different_bins() const { return static_cast<BinPos>(bins_.size()); }
    const std::vector<SolutionBin>& bins() const { return bins_; }
    const SolutionBin& bin(BinPos bin_pos) const { return bins_[static_cast<std::size_t>(bin_pos)]; }

    // Copies and resources respected, no item type below its minimum, and the instance's
    // callback agrees.
    bool feasible() const { return feasible_; }
    bool callback_feasible() const { return callback_feasible_; }
    const std::vector<std::string>& callback_notes() const { return callback_notes_; }
    BinCount number_of_bins() const { return number_of_bins_; }
    ItemCount number_of_items() const { return number_of_items_; }
    Area used_bin_area() const { return used_bin_area_; }
    double leftover_value() const { return leftover_value_; }
    Area bin_area() const { return bin_area_; }
    Weight bin_weight() const { return bin_weight_; }
    Area item_area() const { return item_area_; }
    Weight item_weight() const { return item_weight_; }
    Profit profit() const { return profit_; }
    Cost cost() const { return cost_; }
    Length x_max() const { return x_max_; }
    Length y_max() const { return y_max_; }
    BinCount bin_copies(BinTypeId bin_type_id) const { return bin_copies_[static_cast<std::size_t>(bin_type_id)]; }
    ItemCount item_copies(ItemTypeId item_type_id) const
    {
        return item_copies_[static_cast<std::size_t>(item_type_id)];
    }
    const std::vector<ItemCount>& item_copies() const { return item_copies_; }
    ItemCount item_types_below_minimum() const { return item_types_below_minimum_; }
    bool item_copies_respected() const { return item_copies_respected_; }
    bool resources_respected() const { return resources_respected_; }
    double middle_axle_overweight() const { return middle_axle_overweight_; }
    double rear_axle_overweight() const { return rear_axle_overweight_; }

    // Area of the used part of the bins that no item covers, and of all bins.
    Area waste() const { return used_bin_area_ - item_area_; }
    Area full_waste() const { return bin_area_ - item_area_; }
    // As fractions of the used and the full bin area (0 without area).
    double waste_percentage() const;
    double full_waste_percentage() const;

private:
    friend class SolutionBuilder;

    // Adds bin `bin_pos` to the statistics, once, after its items are final.
    void update_indicators(BinPos bin_pos);
    void update_feasibility();

    const Instance* instance_;
    bool callback_feasible_ = true;
    std::vector<std::string> callback_notes_;
    bool feasible_ = true;
    std::vector<SolutionBin> bins_;
    BinCount number_of_bins_ = 0;
    ItemCount number_of_items_ = 0;
    Area used_bin_area_ = 0;
    double leftover_value_ = 0;
    Area bin_area_ = 0;
    Weight bin_weight_ = 0;
    Area item_area_ = 0;
    Weight item_weight_ = 0;
    Profit profit_ = 0;
    Cost cost_ = 0;
    Length x_max_ = 0;
    Length y_max_ = 0;
    std::vector<BinCount> bin_copies_;
    std::vector<ItemCount> item_copies_;
    ItemCount item_types_below_minimum_ = 0;
    // Placed copies only grow, so both item-type counts are kept up as crossings happen.
    ItemCount item_types_above_copies_ = 0;
    bool item_copies_respected_ = true;
    bool resources_respected_ = true;
    double middle_axle_overweight_ = 0;
    double rear_axle_overweight_ = 0;
};

}  // namespace packing::rectangle
