#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_blocks.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_usable_lengths.hpp"
#include "rectangle/packing/quantities.hpp"
#include "rectangle/solution/solution.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace packing::rectangle {

// The search tree of the maximal-spaces search: one bin, of the type of the instance's first
// bin, filled with blocks. The free room of the bin is the list of its maximal spaces, the
// largest free rectangles (they may overlap). A node works on the space nearest a corner of the
// bin; its children put each block that fits that space into the space's corner facing the
// bin corner, best score first. Each child is valued by its guide, the profit of its greedy
// completion (the best-scoring block again and again until nothing fits), and every solution
// reported is such a completion.
//
// The scheme serves one search at a time: building nodes advances its node counter, and a
// node's children are scored with the usable lengths of that node's remaining items, which the
// scheme recomputes whenever it lists a node's insertions.
class BranchingSchemeMaximalSpaces {
public:
    // How the score weighs contact, usable room and item count, early in the filling (fill
    // ratio below the threshold) and late.
    struct Weights {
        double contact_exponent_early = 3.7015;
        double usable_area_exponent_early = 2.6631;
        double item_count_exponent_early = 0.3968;
        double contact_tolerance_early = 0.0139;
        double contact_exponent_late = 2.0934;
        double usable_area_exponent_late = 1.4609;
        double item_count_exponent_late = 0.4732;
        double contact_tolerance_late = 0.0366;
        double fill_threshold = 0.674;
    };

    struct MaximalSpace {
        Length x = 0;  // bottom-left corner
        Length y = 0;
        Length lx = 0;  // width and height
        Length ly = 0;

        bool operator==(const MaximalSpace&) const = default;
    };

    struct PlacedBlock {
        std::int32_t block_id = -1;
        Length x = 0;  // bottom-left corner of the block in the bin
        Length y = 0;
    };

    struct Insertion {
        std::int32_t block_id = -1;  // -1: none
        Length x = 0;
        Length y = 0;
        std::int32_t maximal_space_id = -1;  // index in the node's list of spaces
        double score = 0;
    };

    // The space a node works on, and the corner of it that faces the nearest bin corner.
    struct SpaceChoice {
        std::int32_t maximal_space_id = -1;
        bool right = false;  // the block goes against the space's right side
        bool top = false;    // against its top side
    };

    // A wall or neighbour side along one side of a space: [start, end) measured along that side
    // from the space's bottom-left corner, at `position` across it.
    struct Segment {
        Length start = 0;
        Length end = 0;
        Length position = 0;
    };

    // What a block placed into the chosen space may touch.
    struct ContactLists {
        bool left_wall = false;
        bool bottom_wall = false;
        bool right_wall = false;
        bool top_wall = false;
        std::vector<Segment> left;
        std::vector<Segment> right;
        std::vector<Segment> bottom;
        std::vector<Segment> top;
    };

    // The packing of a node; a child starts as a copy of its parent's.
    struct Packing {
        std::int64_t id = -1;
        std::vector<PlacedBlock> placed_blocks;
        std::vector<MaximalSpace> maximal_spaces;  // unordered
        std::vector<ItemCount> item_type_copies;
        Area item_area = 0;
        Weight weight = 0;
        std::vector<double> resource_consumptions;  // empty until a block is placed, if any resource
        ItemCount number_of_items = 0;
        std::int32_t number_of_blocks = 0;
        Profit profit = 0;                     // less the penalties of penalized resources
        std::vector<std::int32_t> candidate_blocks;  // unordered
        Profit guide = 0;                      // profit of the greedy completion; 0 for the root
    };

    // A node of the search: its packing, and the cursor over its children, which advances as
    // the search draws them (the packing itself never changes once the node is shared).
    struct Node : Packing {
        mutable std::vector<Insertion> insertions;
        mutable std::int64_t next_child_pos = 0;
    };
    using NodePtr = std::shared_ptr<const Node>;

    // The dominance key: the copies placed per item type.
    struct NodeHasher {
        std::size_t operator()(const NodePtr& node) const;
        bool operator()(const NodePtr& a, const NodePtr& b) const;
    };

    // `blocks` (per bin type) and `usable_lengths` (of all item copies) must outlive the scheme.
    BranchingSchemeMaximalSpaces(const Instance& instance, const std::vector<BlockList>& blocks,
                                 const UsableLengths& usable_lengths, const Weights& weights);

    const Instance& instance() const { return instance_; }
    BinTypeId bin_type_id() const { return bin_type_id_; }
    const BlockList& bin_type_blocks() const { return blocks_[static_cast<std::size_t>(bin_type_id_)]; }
    Length usable_x() const { return usable_x_; }
    Length usable_y() const { return usable_y_; }
    const UsableLengths& usable_lengths() const { return usable_lengths_; }

    // The empty bin with its defects taken out of its spaces.
    NodePtr root();
    // The node's children, best score first; valid until the next call. Recomputes the usable
    // lengths for the node's remaining items.
    const std::vector<Insertion>& insertions(const Packing& node);
    // The next child of the node with its guide, or null once its insertions are used up.
    NodePtr next_child(const NodePtr& node);
    bool children_exhausted(const NodePtr& node) const
    {
        return node->next_child_pos > 0 && node->next_child_pos >= std::ssize(node->insertions);
    }
    // Places the insertion's block into the node.
    void child(Packing& node, const Insertion& insertion);
    // One step of the greedy completion: the best-scoring block, if its score is above 0.
    Insertion best_insertion(const Packing& node);
    // Fills the node until no block scores above 0.
    void complete_greedily(Packing& node);
    void update_usable_lengths(const Packing& node);

    // The pieces of the space choice and of the score.
    std::optional<SpaceChoice> choose_space(const Packing& node) const;
    ContactLists contact_lists(const Packing& node, const MaximalSpace& space, double tolerance) const;
    double contact_ratio(const ContactLists& contacts, const MaximalSpace& space, const Rectangle& block, Length x,
                         Length y, double tolerance) const;
    double insertion_score(const Packing& node, const Insertion& insertion, const ContactLists& contacts) const;
    // The block's profit less the penalties of the resources it pushes over their capacity.
    Profit penalized_profit(const Packing& node, const Block& block) const;
    // The node fills less than the threshold of the usable bin.
    bool early(const Packing& node) const;
    // Keeps the list maximal after the rectangle (x, y, lx, ly) is occupied.
    static void update_maximal_spaces(std::vector<MaximalSpace>& spaces, const MaximalSpace& occupied);
    // Drops the spaces into which no candidate block fits.
    void filter_spaces(Packing& node) const;

    // What the tree search asks of a scheme (Knapsack and Feasibility only).
    bool leaf(const NodePtr& node) const { return node->number_of_items == instance_.number_of_items(); }
    bool better(const NodePtr& node_1, const NodePtr& node_2) const;
    bool bound(const NodePtr& node_1, const NodePtr& node_2) const;
    // Queue order: the root first, then higher guide, higher profit, higher id.
    bool operator()(const NodePtr& node_1, const NodePtr& node_2) const;
    bool dominates(const NodePtr& node_1, const NodePtr& node_2) const { return node_1->guide >= node_2->guide; }
    NodeHasher node_hasher() const { return {}; }
    Area node_value(const NodePtr& node) const { return node->item_area; }

    // The node's greedy completion as a one-bin solution.
    Solution to_solution(const NodePtr& node);

private:
    // Every block of the node's candidates that fits its chosen space, with its position and
    // score, in candidate order.
    template <typename Visit>
    void for_each_insertion(const Packing& node, Visit&& visit) const;

    double tolerance(const Packing& node) const
    {
        return early(node) ? weights_.contact_tolerance_early : weights_.contact_tolerance_late;
    }

    const Instance& instance_;
    const std::vector<BlockList>& blocks_;
    Weights weights_;
    BinTypeId bin_type_id_ = 0;
    Length usable_x_ = 0;
    Length usable_y_ = 0;
    UsableLengths usable_lengths_;
    std::int64_t node_id_ = 0;
    std::vector<Insertion> insertion_buffer_;
    std::vector<ItemCount> remaining_copies_;
    // Per block of the bin type, one bit per item type it holds (item type ids folded onto 64
    // bits): a candidate that shares no bit with a placed block still fits the copies left.
    std::vector<std::uint64_t> item_type_signatures_;
};

}  // namespace packing::rectangle
