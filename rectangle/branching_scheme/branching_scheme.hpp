#pragma once

#include "rectangle/detail/block_cache.hpp"
#include "rectangle/detail/reachable_sums.hpp"
#include "rectangle/instance/direction.hpp"
#include "rectangle/branching_scheme/guide_id.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/packing/quantities.hpp"
#include "rectangle/solution/solution.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace packing::rectangle {

// The search tree of the rectangle tree search. A node is a partial packing built bin after
// bin: each child adds one item, to the bin opened last or to a newly opened bin. Inside a bin,
// items are pushed left against a skyline, the list of uncovered items: per horizontal band of
// the bin, the item that ends it on the right.
//
// A bin is filled in one of two frames: direction X uses the instance as it is (the skyline
// advances along x); direction Y uses the transposed instance, so that the same code fills the
// bin along y. Positions stored in a node are coordinates of its bin's frame.
//
// A scheme serves one search at a time (its node counter and candidate buffer change with
// every expansion); nodes never change once built and are shared by their descendants.
class BranchingScheme {
public:
    // Node containers recycle their memory on the search's thread.
    template <typename T>
    using NodeVector = std::vector<T, detail::NodeAllocator<T>>;

    struct Parameters {
        // Node order of the beam, 0 to 9.
        GuideId guide_id = 0;
        // Frame of every new bin; Any chooses per bin from the items' proportions.
        Direction direction = Direction::X;
        // The skyline's x-ends never grow upwards: a gap under an overhang counts as used.
        bool staircase = false;
        // When an item type dominates another of the same shape: 0 higher or equal profit,
        // 1 lower or equal weight, 2 higher or equal weight.
        std::int32_t item_type_dominance_criterion = 0;
        // 0: the guides weight item areas and profits by (group id + 1); 1: they take them
        // plain, and nodes with a larger group score go first.
        std::int32_t group_guiding = 0;
        // Items placed in advance (not owned): the root packs them, and new items start at or
        // right of their largest x.
        const Solution* fixed_items = nullptr;
    };

    struct Insertion {
        ItemTypeId item_type_id = -1;
        bool rotate = false;
        // 0: into the node's last bin; 1: into a new bin in direction X; 2: in direction Y.
        std::int8_t new_bin = 0;
        // Bottom-left corner in the frame of the item's bin.
        Length x = 0;
        Length y = 0;
        // Position of the new bin among the scheme's bin positions; -1: the next one.
        BinPos bin_position = -1;

        bool operator==(const Insertion&) const = default;
    };

    // One band [ys, ye) of the skyline, ended on the right by an item (-1: empty band).
    struct UncoveredItem {
        ItemTypeId item_type_id = -1;
        Length xs = 0;
        Length xe = 0;
        // The x-end used for dominance: raised to a neighbour's where the gap beside the band
        // is thinner than any item.
        Length xe_dominance = 0;
        Length ys = 0;
        Length ye = 0;

        bool operator==(const UncoveredItem&) const = default;
    };

    // Weights and axle loads per item group, for the unloading and axle-weight rules.
    struct NodeGroup {
        // Smallest and largest x-start of the group's items over all bins (IncreasingX only).
        Length x_min = std::numeric_limits<Length>::max();
        Length x_max = 0;
        // Over the items of the last bin whose group id is at least this group's.
        double weight = 0;
        double weight_moment = 0;  // sum of weight × x of the item's centre
        double middle_axle_weight = 0;
        double rear_axle_weight = 0;
    };

    struct Node {
        std::int64_t id = -1;
        std::shared_ptr<const Node> parent;

        // The item this node added and its position in the frame of its bin.
        ItemTypeId item_type_id = -1;
        bool rotate = false;
        Length x = 0;
        Length y = 0;

        Direction last_bin_direction = Direction::X;
        NodeVector<UncoveredItem> uncovered_items;  // bottom to top, tiling the last bin's height
        NodeVector<ItemCount> item_number_of_copies;
        // Bins used, skipped positions included.
        BinPos number_of_bins = 0;
        ItemCount number_of_items = 0;
        Area item_area = 0;
        Area guide_item_area = 0;
        double guide_shape_factor = 0;
        // Area of the previous bins plus the area left of the last bin's skyline.
        Area current_area = 0;
        // A lower bound of the area that the final packing wastes.
        Area waste = 0;
        double leftover_value = 0;
        // Like `current_area`, with the skyline raised to at least `xs_max`.
        Area guide_area = 0;
        // In the last bin: largest x-end of the skyline, largest y-end of a band with an item,
        // largest x-start of an item.
        Length xe_max = 0;
        Length ye_max = 0;
        Length xs_max = 0;
        Profit profit = 0;  // less the penalties of penalized resources
        Profit guide_profit = 0;
        std::int32_t group_score = 0;
        NodeVector<NodeGroup> groups;
        double middle_axle_overweight = 0;
        double rear_axle_overweight = 0;
        // Kept only when the last bin's type has resources.
        NodeVector<ItemCount> bin_item_number_of_copies;
        NodeVector<double> bin_resource_usage;
    };

    using NodePtr = std::shared_ptr<const Node>;

    // The key of the dominance history: the packed copies per item type.
    struct NodeHasher {
        std::size_t operator()(const NodePtr& node) const;
        bool operator()(const NodePtr& a, const NodePtr& b) const;
    };

    // Refuses (invalid argument) a guide outside 0 to 9.
    BranchingScheme(const Instance& instance, const Parameters& parameters);
    BranchingScheme(BranchingScheme&&) = default;
    BranchingScheme& operator=(BranchingScheme&&) = default;
    BranchingScheme(const BranchingScheme&) = delete;
    BranchingScheme& operator=(const BranchingScheme&) = delete;

    const Instance& instance() const { return *instance_; }
    const Parameters& parameters() const { return parameters_; }
    // The bin type of every bin position; knapsack bins go smallest area first.
    const std::vector<BinTypeId>& bin_type_ids() const { return bin_type_ids_; }

    // Nodes and their children.
    NodePtr root();
    // The candidate placements of the node's children, in order; valid until the next call.
    const std::vector<Insertion>& insertions(const NodePtr& parent);
    std::vector<NodePtr> children(const NodePtr& parent);
    // One child, shared: what `children` builds for each candidate.
    NodePtr child(const NodePtr& parent, const Insertion& insertion) { return share(child_tmp(parent, insertion)); }
    Node child_tmp(const NodePtr& parent, const Insertion& insertion);
    // Tests the item at skyline band `uncovered_item_pos` or on defect `defect_id` of the last
    // bin, or at the start of a new bin, and appends the candidate when it fits.
    void insertion_item(const NodePtr& parent, ItemTypeId item_type_id, bool rotate, std::int8_t new_bin,
                        BinPos bin_position, std::int32_t uncovered_item_pos, DefectId defect_id);
    // Tests the item at a fixed position of the last bin and appends the candidate when it fits.
    void insertion_item_fixed(const NodePtr& parent, ItemTypeId item_type_id, bool rotate, Length x, Length y);
    // Item type dominance by the parameters' criterion (invalid argument for another one).
    bool dominates(ItemTypeId item_type_id_1, ItemTypeId item_type_id_2) const;

    // What the tree search asks of a scheme.
    bool leaf(const NodePtr& node) const { return node->number_of_items == instance_->number_of_items(); }
    bool better(const NodePtr& node_1, const NodePtr& node_2) const;
    bool bound(const NodePtr& node_1, const NodePtr& node_2) const;
    // The same for the child that `insertion` would add to `parent`, told without building it
    // from a lower bound of the child's waste: true only when `bound` would prune that child
    // against `node` and the child is not better than `node`. False where it cannot tell.
    bool bound(const NodePtr& parent, const Insertion& insertion, const NodePtr& node) const;
    // `bound` with the node's waste raised by `exact_fill_waste`, for the objectives that pack
    // every item. It costs a subset-sum pass over the items left, so the search asks it only of
    // the children that would enter a queue.
    bool costly_bound(const NodePtr& node_1, const NodePtr& node_2);
    // A lower bound of the area that every completion of the node wastes right of its last
    // bin's skyline, where no choice of the items left fills a run of bands exactly. With
    // `enough`, it may return instead a smaller lower bound of that waste for which `enough`
    // holds, when one is known without subset sums of the node's own.
    Area exact_fill_waste(const Node& node, const std::function<bool(Area)>& enough = {});
    // The guide order: true when node_1 goes before node_2 in a queue.
    bool operator()(const NodePtr& node_1, const NodePtr& node_2) const;
    // Node dominance between nodes of equal key.
    bool dominates(const NodePtr& node_1, const NodePtr& node_2) const;
    NodeHasher node_hasher() const { return {}; }
    double node_value(const NodePtr& node) const { return node->profit; }

    // The solution of the node and its ancestors, in the untransposed instance.
    Solution to_solution(const NodePtr& node) const;

    // Drawings for the search-tree files.
    nlohmann::json instance_to_json();
    nlohmann::json node_to_json(const NodePtr& node);

private:
    // The instance in which a bin of `direction` is filled.
    const Instance& frame(Direction direction) const;
    // Allowed item types of a node, by item type dominance.
    void update_allowed(const Node& node);
    bool has_copies_left(const Node& node, ItemTypeId item_type_id) const
    {
        const auto position = static_cast<std::size_t>(item_type_id);
        return node.item_number_of_copies[position] != item_copies_[position];
    }
    // Fills `child` from its parent for the new item; split in the steps that build a child.
    void update_skyline(const Node& parent, Node& child, const Insertion& insertion, Length x_length,
                        Length y_length, Length bin_y) const;
    void update_resources(const Node& parent, Node& child, const Instance& frame_instance, BinTypeId bin_type_id,
                          ItemTypeId item_type_id, bool new_bin) const;
    void update_groups(const Node& parent, Node& child, const Instance& frame_instance, const BinType& bin_type,
                       ItemTypeId item_type_id, Length x_length, Length xs, bool new_bin) const;
    void update_areas(Node& child, const Instance& frame_instance, const BinType& bin_type);
    // What the waste and the largest x-end of a child are at least, from its parent and its
    // candidate (without the closed-bin bound; the skyline not taken as a staircase).
    struct ChildFront {
        Area waste = 0;
        Length xe_max = 0;
    };
    ChildFront child_front(const Node& parent, const Insertion& insertion) const;
    // `bound` of the objectives that prune by waste: no node with this waste and this largest
    // x-end in its last bin leads to a node better than `best`.
    bool waste_bound(Area waste, Length xe_max, const Node& best) const;
    [[noreturn]] void report_negative_waste(const Node& child) const;
    bool unloading_allows(const Node& parent, const Instance& frame_instance, ItemTypeId item_type_id, Length xs,
                          Length ys, Length ye, bool new_bin) const;
    void assign_shape_ids();
    static NodePtr share(Node&& node);

    const Instance* instance_;
    // Built only when some bin may be filled along y.
    std::optional<Instance> transposed_instance_;
    Parameters parameters_;

    std::vector<BinTypeId> bin_type_ids_;
    // Total area of the bins before each position; one more entry holds the area of all bins.
    std::vector<Area> previous_bins_area_;
    // Per item type: the item types that must run out of copies before it is tried at all,
    // unrotated, or rotated.
    std::vector<std::vector<ItemTypeId>> dominating_item_types_;
    std::vector<std::vector<ItemTypeId>> dominating_item_types_unrotated_;
    std::vector<std::vector<ItemTypeId>> dominating_item_types_rotated_;
    // Per item type: its copies, and its lengths in the frames X and Y (read in tight loops).
    struct ItemShape {
        Length x = 0;
        Length y = 0;
        bool oriented = false;
    };
    std::vector<ItemCount> item_copies_;
    std::vector<ItemShape> item_shapes_[2];
    // Per item type, its term of the shape factor of guide 1 with its lengths as given along x
    // and y, and turned.
    std::vector<std::array<double, 2>> shape_factors_;
    // Fill ratio from which guides 8 and 9 compare axle weights.
    double target_fill_ratio_ = 0;

    NodePtr root_;  // the packing of the fixed items, if any
    std::int64_t node_id_ = 0;
    std::vector<Insertion> insertions_;
    std::vector<char> allowed_;
    std::vector<char> allowed_unrotated_;
    std::vector<char> allowed_rotated_;
    // Scratch of the closed-bin bound: the room above the bands of a skyline.
    struct Room {
        Length height = 0;
        Length length = 0;
    };
    std::vector<Room> rooms_;
    // Scratch of `exact_fill_waste`: the skyline's runs of equal x-end, bottom to top, and the
    // lengths the items left reach along x and along y.
    struct ExactFillRun {
        Length ys = 0;
        Length ye = 0;
        Length xe = 0;
        bool well = false;  // lower than the runs (or the bin's edges) on both sides
    };
    std::vector<ExactFillRun> runs_;
    detail::ReachableSums reachable_widths_;
    detail::ReachableSums reachable_heights_;
    // The sums, along one axis, that the items left to a node's parent reach: the node's items
    // plus its own. They hold every sum its siblings' items reach, so a target they miss is
    // missed by every sibling as well. Kept from the last node whose sums were computed in full.
    struct ParentSums {
        std::int64_t parent_id = -1;
        BinPos bin_position = -1;
        Direction direction = Direction::X;
        Length limit = 0;
        detail::ReachableSums sums;
    };
    ParentSums parent_widths_;
    ParentSums parent_heights_;

    // Shape ids of the drawings: per bin type, and per item type unrotated and rotated.
    bool shape_ids_assigned_ = false;
    std::vector<std::int64_t> bin_type_shape_ids_;
    std::vector<std::int64_t> item_type_shape_ids_[2];
};

}  // namespace packing::rectangle
