#pragma once

#include "rectangle/optimizer/algorithm_wrappers.hpp"
#include "rectangle/instance/direction.hpp"
#include "rectangle/instance/geometry.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/reduction/reduction_parameters.hpp"
#include "rectangle/solution/solution.hpp"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace packing::rectangle {

// An input item placed by the reduction; its corner is relative to the corner of the item that
// carries it, or to the bin for an entry at the top of a list.
struct PlacedItem {
    ItemTypeId item_type_id = -1;
    Point bl_corner;
    bool rotate = false;
    // Items placed inside or beside this one, relative to its corner.
    std::vector<PlacedItem> children;

    bool operator==(const PlacedItem&) const = default;
};

// Placements carried by one copy of an item type, or filling one bin.
using PlacedItems = std::vector<PlacedItem>;

// What the reduction did with one input item type. A copy that carries contents is a composite
// item: the item itself at its corner plus its contents. Contents hang only below oriented item
// types, so a composite item never turns.
struct ReductionItemType {
    bool removed = false;
    ItemTypeId merged_into = -1;
    Rectangle rect;  // current size
    ItemCount copies = 0;  // copies still in the instance
    // One list per remaining copy, in copy order; empty when no copy carries anything.
    std::vector<PlacedItems> copy_contents;
};

struct SingleItemBin {
    ItemTypeId item_type_id = -1;
    bool rotate = false;
    BinCount copies = 0;
    std::vector<PlacedItems> copy_contents;  // one per copy
};

struct PairBin {
    ItemTypeId first_item_type_id = -1;
    ItemTypeId second_item_type_id = -1;
    Point second_bl_corner;
    BinCount copies = 0;
    std::vector<PlacedItems> first_copy_contents;   // one per copy
    std::vector<PlacedItems> second_copy_contents;  // one per copy
};

// Makes an instance smaller before any search: drops item and bin types that cannot matter,
// merges identical item types, enlarges items into space no other item could use, and fixes
// items whose place is certain. What is fixed leaves the instance and is remembered as
// placements, so that `unreduce_solution` turns a solution of the reduced instance back into
// one of the input instance. The input instance must outlive the reduction. Nothing changes
// it after the constructor, so the read operations may run on any thread.
class Reduction {
public:
    // Runs the whole reduction; its packing sub-problems call the optimiser with `algorithms`.
    Reduction(const Instance& instance, const ReductionParameters& parameters);
    Reduction(const Instance& instance, const ReductionParameters& parameters, const AlgorithmWrappers& algorithms);
    // The reduced instance refers to nothing of the reduction, but callers keep the pair together.
    Reduction(const Reduction&) = delete;
    Reduction& operator=(const Reduction&) = delete;

    const Instance& instance() const { return instance_; }
    // No solution packs every item.
    bool infeasible() const { return infeasible_; }
    // Bins that the reduction filled itself; the reduced instance has that many fewer.
    BinCount number_of_fixed_bins() const;
    // The solution of the input instance that a solution of the reduced instance stands for.
    Solution unreduce_solution(const Solution& solution) const;

    // State, for the tests and the rules.
    const std::vector<ReductionItemType>& items() const { return items_; }
    const std::vector<SingleItemBin>& single_item_bins() const { return single_item_bins_; }
    const std::vector<PairBin>& pair_bins() const { return pair_bins_; }
    const std::vector<PlacedItems>& fixed_bins() const { return fixed_bins_; }
    const PlacedItems& first_bin_items() const { return first_bin_items_; }
    Rectangle remaining_rect() const { return remaining_rect_; }
    Point strips_offset() const { return strips_offset_; }

    // Copies of an item type that every solution must hold, by the input item type's minimum.
    ItemCount mandatory_copies(ItemTypeId item_type_id) const;

    // The largest total length not above `capacity` that copies of the remaining item types
    // fill side by side along `direction`; one copy of `excluded` (or none, -1) is left out.
    Length largest_achievable_length(Length capacity, Direction direction, ItemTypeId excluded) const;

    // Rules. Each returns true when it changed the state; they are public for the tests, and
    // the constructor decides which of them run and in which order.
    bool reduce_negative_profit_item_types();
    bool remove_dominated_item_types();
    bool item_type_dominates(ItemTypeId dominating, ItemTypeId dominated) const;
    // One flag per input bin type: true for a bin type that another one makes useless.
    std::vector<bool> dominated_bin_types() const;
    bool enlarge_items(Length w, Length h);
    bool fix_bin_filling_items(Length w, Length h);
    bool fix_bin_filling_pairs(Length w, Length h);
    bool fix_edge_strips();
    bool identical_item_types(ItemTypeId k, ItemTypeId l) const;
    bool merge_identical_item_types();

    // Rules that decide by packing sub-problems.
    bool fix_wide_items(Direction direction, Length w, Length h);
    std::vector<ItemTypeId> wide_item_candidates(Direction direction, Length w, Length h) const;
    bool try_fix_wide_items(Direction direction, Length w, Length h, const std::vector<ItemTypeId>& candidates);
    bool fix_large_items(Length w, Length h);
    std::vector<ItemTypeId> large_item_candidates(Length w, Length h) const;
    bool try_fix_large_items(Length w, Length h, const std::vector<ItemTypeId>& candidates);

private:
    // Which rules the instance and the parameters allow; decided once.
    struct EnabledRules {
        bool wide_items = false;
        bool large_items = false;
        bool bin_filling_items = false;
        bool bin_filling_pairs = false;
        bool edge_strips = false;
        bool enlargement = false;
        bool negative_profits = false;
        bool dominated_item_types = false;
        bool dominated_bin_types = false;
        bool identical_item_types = false;
    };

    EnabledRules enabled_rules() const;
    void run_iterations(const EnabledRules& rules);
    // Builds `instance_` from the state; bin types flagged in `dominated` are left out.
    void build_reduced_instance(const std::vector<bool>& dominated);

    ReductionItemType& item(ItemTypeId item_type_id) { return items_[static_cast<std::size_t>(item_type_id)]; }
    const ReductionItemType& item(ItemTypeId item_type_id) const
    {
        return items_[static_cast<std::size_t>(item_type_id)];
    }
    // Removes the first n content lists of an item type's copies; n empty lists when its copies
    // carry nothing.
    std::vector<PlacedItems> take_copy_contents(ItemTypeId item_type_id, ItemCount n);
    // Calls `visit` for each candidate (item types with one copy) in order, with a function that
    // tells, for a capacity up to `capacity`, `largest_achievable_length` without the candidate.
    // A candidate's length may change in `visit`; the later candidates see the new length.
    void for_each_single_copy_without_it(
        Direction direction, Length capacity, const std::vector<ItemTypeId>& candidates,
        const std::function<void(ItemTypeId, const std::function<Length(Length)>&)>& visit) const;
    // Lowers the copies of an item type by n; it is removed at 0.
    void remove_copies(ItemTypeId item_type_id, ItemCount n);
    // Removes an item type whose copies are all placed; returns their content lists.
    std::vector<PlacedItems> take_all_copies(ItemTypeId item_type_id);
    // The input bin type 0 has room for n more bins besides those fixed so far.
    bool enough_bins_for(BinCount n) const;
    bool needs_to_end() const { return parameters_.timer.needs_to_end(); }

    const Instance& input_instance_;
    // Read by the constructor and the rules only.
    ReductionParameters parameters_;
    const AlgorithmWrappers& algorithms_;
    Instance instance_;
    bool infeasible_ = false;
    std::vector<SingleItemBin> single_item_bins_;
    PlacedItems first_bin_items_;
    Rectangle remaining_rect_;
    Point strips_offset_;
    std::vector<PairBin> pair_bins_;
    std::vector<PlacedItems> fixed_bins_;
    std::vector<ReductionItemType> items_;
    // Per reduced item type, per copy: the input item type and which of its remaining copies.
    std::vector<std::vector<std::pair<ItemTypeId, ItemCount>>> reduced_item_type_copies_;
    std::vector<BinTypeId> input_bin_type_ids_;
};

}  // namespace packing::rectangle
