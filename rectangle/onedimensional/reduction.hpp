#pragma once

#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/onedimensional/parameters.hpp"
#include "rectangle/onedimensional/solution.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace packing::onedimensional {

// Shrinks an instance before the optimiser searches it, and turns solutions of the shrunk
// (reduced) instance back into solutions of the given one. It drops copies that cannot help a
// knapsack, reserves whole bins whose content is provably optimal (bin packing with one plain
// bin type: items that fill a bin alone, pairs that fill it exactly, and bins that an item and
// a dominant completion fill), merges item types that are indistinguishable, lengthens single
// items by the space no other item can use beside them, and drops bin types that another one
// dominates. Everything reserved comes back when a solution is mapped back. Built once; reads
// only afterwards, so several threads may map solutions back at once.
class Reduction {
public:
    struct FullBins {
        ItemTypeId item_type_id = -1;
        ItemCount copies = 0;  // each copy fills a bin alone
    };
    struct Pair {
        ItemTypeId first = -1;
        ItemTypeId second = -1;  // may equal `first`
        std::int64_t count = 0;  // bins each holding one of each
    };
    struct Pattern {
        std::vector<ItemTypeId> item_type_ids;  // an id once per copy
        std::int64_t count = 0;
    };
    // An unreduced item type whose copies a reduced item type stands for.
    struct Source {
        ItemTypeId item_type_id = -1;
        ItemCount copies = 0;
    };

    // Never raises on its own; the instance builder's refusals pass through.
    Reduction(const Instance& instance, const ReductionParameters& parameters);

    const Instance& instance() const { return reduced_instance_; }
    // The reservations use every bin while items remain: no packing exists.
    bool infeasible() const { return infeasible_; }
    // The bins that the reservations fill.
    std::int64_t number_of_fixed_bins() const;

    // The solution of the given instance that a solution of the reduced one stands for: each
    // reduced bin with items of the last sources of its item types first, then the reserved
    // bins (full bins, pairs, patterns) in bins of type 0.
    Solution unreduce_solution(const Solution& solution) const;

    const std::vector<FullBins>& full_bins() const { return full_bins_; }
    const std::vector<Pair>& pairs() const { return pairs_; }
    const std::vector<Pattern>& patterns() const { return patterns_; }
    // Reduced bin type id -> unreduced id.
    const std::vector<BinTypeId>& bin_type_ids() const { return bin_type_ids_; }
    // Per reduced item type, in reduced id order.
    const std::vector<std::vector<Source>>& item_type_sources() const { return item_type_sources_; }

private:
    // Per unreduced item type, while the rules run.
    struct WorkingItemType {
        bool removed = false;
        ItemTypeId merged_into = -1;
        ItemCount copies = 0;
        Length length = 0;
    };

    WorkingItemType& item(ItemTypeId item_type_id) { return items_[static_cast<std::size_t>(item_type_id)]; }
    const WorkingItemType& item(ItemTypeId item_type_id) const
    {
        return items_[static_cast<std::size_t>(item_type_id)];
    }
    // Removes an item type whose copies are all placed (reserved or dropped).
    void remove(ItemTypeId item_type_id);

    bool free_of_precedences(ItemTypeId item_type_id) const;
    // Copies of item type i, among `copies`, that a solution must pack.
    ItemCount mandatory_copies(ItemTypeId item_type_id, ItemCount copies) const;
    bool plain_knapsack() const;
    bool plain_bin_packing() const;
    // Whether bin type 0 has `new_bins` bins left beyond the fixed ones.
    bool has_bins_for(std::int64_t new_bins) const;

    // The largest total length of remaining copies (one fewer of `excluded`) not above
    // `capacity`; the bin length as the reductions use it.
    Length attainable_length(Length capacity, ItemTypeId excluded) const;
    Length fixing_capacity() const;

    void reduce_negative_profit_item_types();
    // The rules that compare item types pairwise poll the timer once per type, so that on
    // 100,000 types the reduction ends with the time limit, keeping what it has done.
    bool needs_to_end() const { return parameters_.timer.needs_to_end(); }
    void fix_full_bin_item_types();
    void fix_pairs();
    void fix_dominant_bins();
    // The completion of `a` that a bin of capacity `capacity` can hold in every optimal packing,
    // from the item types of `order` (by decreasing length); false when there is none.
    bool dominant_completion(ItemTypeId a, Length capacity, const std::vector<ItemTypeId>& order,
                             std::vector<ItemTypeId>& completion) const;
    void reserve_pattern(const std::vector<ItemTypeId>& item_type_ids);
    void merge_identical_item_types();
    bool identical(ItemTypeId k, ItemTypeId l) const;
    void lengthen_items();
    std::vector<bool> dominated_bin_types() const;
    void build_reduced_instance(const std::vector<bool>& dominated);

    const Instance& instance_;
    ReductionParameters parameters_;
    Instance reduced_instance_;
    std::vector<WorkingItemType> items_;
    std::vector<FullBins> full_bins_;
    std::vector<Pair> pairs_;
    std::vector<Pattern> patterns_;
    std::vector<BinTypeId> bin_type_ids_;
    bool infeasible_ = false;
    std::vector<std::vector<Source>> item_type_sources_;
};

}  // namespace packing::onedimensional
