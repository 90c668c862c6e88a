#pragma once

#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/onedimensional/parameters.hpp"
#include "rectangle/onedimensional/solution.hpp"

#include <compare>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace packing::onedimensional {

// The search tree of a one-dimensional instance: a node appends one item to the end of the
// last opened bin, or opens a bin further along a fixed bin order (the bins it passes stay
// empty). One scheme serves one search at a time; its node counter, insertion list and the
// look-ahead data of the node it expands are its own.
//
// Under the objectives that pack every item and count every gap (BinPacking,
// VariableSizedBinPacking, Feasibility) the scheme looks ahead: the part of the last bin's free
// length that no choice of the remaining items can fill is waste already, which the guides and
// the bin bound count; and of two nodes the guide cannot tell apart that packed as much length,
// the one whose items spread less (items of middling length) goes first.
class BranchingScheme {
public:
    struct Node {
        std::int64_t id = 0;
        std::shared_ptr<const Node> parent;
        ItemTypeId item_type_id = -1;  // of the last packed item; -1 for the root
        std::vector<ItemCount> item_number_of_copies;
        // 1 + the bin-order position of the last opened bin.
        BinPos number_of_bins = 0;
        ItemCount number_of_items = 0;
        Length item_length = 0;
        std::int64_t squared_item_length = 0;
        // Sum of length - max(0, nesting length) over the packed items.
        Length nested_item_length = 0;
        // The absolute position (along the concatenated bins) where the packing ends.
        Length current_length = 0;
        Length waste = 0;
        Profit profit = 0;
        Length last_bin_length = 0;
        Weight last_bin_weight = 0;
        ItemCount last_bin_number_of_items = 0;
        // The smallest maximum stackability of the last bin's items; -1 for the root.
        ItemCount last_bin_maximum_number_of_items = -1;
        // How much more weight the last bin's items allow after them; -1 for the root.
        Weight last_bin_remaining_weight = -1.0;
        // Per resource of the last bin's type, and per item type while that type has resources.
        std::vector<double> last_bin_resource_consumptions;
        std::vector<ItemCount> last_bin_item_number_of_copies;
        // The hash of `item_number_of_copies`, kept up move by move: the history asks it often
        // and a node can count thousands of item types.
        std::uint64_t key_hash = 0;
        // Look-ahead: the free length of the last bin that no choice of the remaining items
        // fills (0 for the objectives that do not look ahead).
        Length unfillable_length = 0;
    };
    using NodePtr = std::shared_ptr<const Node>;

    // A move: the item type, and whether it opens a new bin at `bin_position` (-1 otherwise).
    struct Insertion {
        ItemTypeId item_type_id = -1;
        std::int32_t new_bin = 0;
        BinPos bin_position = -1;

        bool operator==(const Insertion&) const = default;
    };

    // Nodes of equal key (the same copies packed per item type) are compared for dominance.
    struct NodeHasher {
        bool hash_to_zero = false;
        std::size_t operator()(const NodePtr& node) const
        {
            return hash_to_zero ? 0 : static_cast<std::size_t>(node->key_hash);
        }
        bool operator()(const NodePtr& a, const NodePtr& b) const;
    };

    // `canonical_order`: where the instance allows it (see `canonical_rank_`), search each
    // packing in one order only.
    BranchingScheme(const Instance& instance, GuideId guide_id, bool canonical_order = true);

    const Instance& instance() const { return *instance_; }
    GuideId guide_id() const { return guide_id_; }
    // The bin order: the bin type of each position (shortest bin types first under Knapsack,
    // otherwise in id order) and the summed length of the bins before it.
    const std::vector<BinTypeId>& bin_type_ids() const { return bin_type_ids_; }
    const std::vector<Length>& bin_start_positions() const { return bin_start_positions_; }
    Length total_nested_item_length() const { return total_nested_item_length_; }
    // The largest profit per unit of nested length; +infinity when a profitable item takes no
    // length.
    double maximum_efficiency() const { return maximum_efficiency_; }

    NodePtr root();
    // The moves of a node: appends to the last bin when any fits, otherwise the first bin
    // position further on that admits an item. The list is the scheme's own, reused per call.
    const std::vector<Insertion>& insertions(const NodePtr& parent);
    // Appends the move of the item type to the end of the last bin when it fits there.
    void insertion_item(const NodePtr& parent, ItemTypeId item_type_id);
    Node child_tmp(const NodePtr& parent, const Insertion& insertion);
    NodePtr child(const NodePtr& parent, const Insertion& insertion)
    {
        return std::make_shared<const Node>(child_tmp(parent, insertion));
    }
    std::vector<NodePtr> children(const NodePtr& parent);

    // The node order of the beam queues: by the guide, then by id.
    bool operator()(const NodePtr& node_1, const NodePtr& node_2) const;
    // The profit no completion of the node can exceed (guides 7 and 8).
    double upper_bound(const NodePtr& node) const;
    // The child of `parent` by `insertion` would be no better than `worst`, no leaf, and would
    // go after `last` in the node order; told without building the child.
    bool dropped(const NodePtr& parent, const Insertion& insertion, const NodePtr& worst, const NodePtr& last) const;

    bool leaf(const NodePtr& node) const { return node->number_of_items == instance_->number_of_items(); }
    // node_1 is a strictly better solution than node_2 for the instance's objective.
    bool better(const NodePtr& node_1, const NodePtr& node_2) const;
    // Neither the node nor any node below it can be better than `best`.
    bool bound(const NodePtr& node, const NodePtr& best) const;
    // The same for the child of `parent` by `insertion`, without building it; may answer false
    // where the child itself would be pruned, never true where it would not.
    bool bound(const NodePtr& parent, const Insertion& insertion, const NodePtr& best) const;

    // Every key hashes to 0 when no copies limit binds: the keys then share one bucket, and
    // equality still tells them apart.
    NodeHasher node_hasher() const { return {instance_->copies_unbounded()}; }
    // a dominates b (both of equal key): same last item type and bins, no longer, no less
    // profit, and no resource of the last bin more loaded.
    bool dominates(const NodePtr& a, const NodePtr& b) const;
    Length node_value(const NodePtr& node) const { return node->waste; }

    // The packing of the node and its ancestors. Raises a logic error when it breaks a rule
    // the search should have kept.
    Solution to_solution(const NodePtr& node) const;

private:
    // What the node order and the bounds read of a node, also known for a child before it is
    // built (its profit only when its bin has no resource that could cost a penalty).
    struct Values {
        Length current_length = 0;
        Length item_length = 0;
        std::int64_t squared_item_length = 0;
        Length nested_item_length = 0;
        Length waste = 0;
        ItemCount number_of_items = 0;
        Profit profit = 0;
        bool profit_known = true;
        Length unfillable_length = 0;
    };
    static Values values(const Node& node);
    Values child_values(const Node& parent, const Insertion& insertion) const;
    // The guide's order of two nodes, before the ids: less when `a` goes first.
    std::weak_ordering guide_order(const Values& a, const Values& b) const;
    double upper_bound(const Values& values) const;

    // Fewest bins of the bin order whose total length reaches `length` (0 for length <= 0);
    // -1 when all of them do not.
    BinPos bins_to_reach(Length length) const;

    void prepare_canonical_order(bool wanted);
    // Look-ahead (branching_scheme_lookahead.cpp).
    void prepare_lookahead();
    // The free length of a bin that no choice of the items left after the move fills: the
    // free length less the largest sum of remaining items' added lengths that fits in it.
    Length unfillable_length(const Node& parent, const Insertion& insertion, Length free_length) const;
    Length lookahead_unfillable_length(const Node& parent, const Insertion& insertion, BinPos bin_position,
                                       Length free_length) const;
    // The sums the remaining items of `parent` reach in the bin the moves of `parent` fill.
    void prepare_reachable_lengths(const Node& parent, BinPos bin_position, bool new_bin) const;
    // The tie-break between nodes the guide cannot tell apart, before their ids: less when
    // `a` goes first.
    std::weak_ordering lookahead_order(const Values& a, const Values& b) const;
    // `bound` of a node with these values.
    bool bound(const Values& values, const NodePtr& best) const;
    [[noreturn]] void throw_unsupported_objective(const char* signature) const;

    const Instance* instance_;
    GuideId guide_id_;
    std::vector<BinTypeId> bin_type_ids_;
    std::vector<Length> bin_start_positions_;
    // The end of each bin of the bin order along the concatenated bins, and their common length
    // when they all have one (0 otherwise).
    std::vector<Length> bin_end_positions_;
    Length uniform_bin_length_ = 0;
    Length total_nested_item_length_ = 0;
    double maximum_efficiency_ = 0;
    std::int64_t next_node_id_ = 0;
    std::vector<Insertion> insertions_;

    // Packings that only count bins of one type, with no rule that depends on the order of
    // items in a bin: a packing is searched in one order only, each bin's items from longest to
    // shortest and the bins by their longest item. Rank of each item type in that order (empty
    // when the order is free).
    std::vector<std::int32_t> canonical_rank_;

    bool looks_ahead_ = false;
    // Per bin type: its eligible item types by increasing added length (the length an item
    // adds behind another), and whether every added length is positive (else no gap is told
    // unfillable).
    std::vector<std::vector<ItemTypeId>> fill_order_;
    std::vector<bool> fill_lengths_positive_;
    // The reachable sums of the node last expanded (its id and bin position): the added
    // lengths of its remaining items and their counts, and the sums as bits when affordable.
    mutable std::int64_t reachable_node_id_ = -1;
    mutable BinPos reachable_bin_position_ = -1;
    mutable std::vector<std::pair<Length, ItemCount>> remaining_lengths_;
    mutable std::vector<std::uint64_t> reachable_words_;
    mutable Length reachable_limit_ = -1;
    // The unfillable length last told, for its node id and move: the bound, the queue test and
    // the child of one move all ask it.
    mutable std::int64_t unfillable_node_id_ = -1;
    mutable Insertion unfillable_insertion_;
    mutable Length unfillable_answer_ = 0;
};

}  // namespace packing::onedimensional
