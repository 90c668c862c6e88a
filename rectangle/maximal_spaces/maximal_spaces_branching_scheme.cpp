/*
 * Builds packings of one bin for a tree search by putting blocks into free rectangles. The root
 * holds the empty bin; each later node is a copy of its parent plus one block, valued by filling a
 * scratch copy greedily and keeping the profit reached. Both the single step and the greedy
 * filling go through the same placement routine, which updates totals, then the blocks still
 * allowed, then the free rectangles, each stage relying on the one before. The node counter, the
 * insertion buffer and the usable lengths belong to the scheme and change while nodes are built,
 * so calls must not overlap. Turning a node into a solution fills a copy greedily again and shifts
 * each block's items to bin coordinates.
 */
#include "rectangle/maximal_spaces/maximal_spaces_branching_scheme.hpp"

#include "rectangle/packing/index_cast.hpp"
#include "rectangle/packing/signed_error.hpp"
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/treesearch/copies_hash.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <sstream>
#include <string_view>

namespace packing::rectangle {
namespace {

// A hard resource may be exceeded by this relative margin.
constexpr double kCapacityTolerance = 1.000000001;

// The signature is the caller's own, so the error tells which comparison was asked for an
// unsupported objective.
void check_objective(std::string_view signature, Objective objective)
{
    if (objective == Objective::Knapsack || objective == Objective::Feasibility)
        return;
    std::ostringstream text;
    text << "Branching scheme 'rectangle::BranchingSchemeMaximalSpaces' "
         << "does not support objective '" << objective << "'.";
    throw_logic_error(signature, text.str());
}

// Touching edges count as inside, so a rectangle lies inside an equal one; this is what keeps
// duplicates out of the list of spaces.
bool inside(const BranchingSchemeMaximalSpaces::MaximalSpace& inner,
            const BranchingSchemeMaximalSpaces::MaximalSpace& outer)
{
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.lx >= inner.x + inner.lx
           && outer.y + outer.ly >= inner.y + inner.ly;
}

// A piece of a cut space is kept when it has room and no space holds it already.
void add_piece(std::vector<BranchingSchemeMaximalSpaces::MaximalSpace>& spaces,
               const BranchingSchemeMaximalSpaces::MaximalSpace& piece)
{
    if (piece.lx == 0 || piece.ly == 0)
        return;
    for (const auto& space : spaces)
        if (inside(piece, space))
            return;
    spaces.push_back(piece);
}

}  // namespace

std::size_t BranchingSchemeMaximalSpaces::NodeHasher::operator()(const NodePtr& node) const
{
    return static_cast<std::size_t>(treesearch::hash_copies(node->item_type_copies));
}

// Looks at the same counts as the hash, so equal nodes hash alike. Two nodes with the same copies
// placed at different positions are equal here.
bool BranchingSchemeMaximalSpaces::NodeHasher::operator()(const NodePtr& a, const NodePtr& b) const
{
    return a->item_type_copies == b->item_type_copies;
}

BranchingSchemeMaximalSpaces::BranchingSchemeMaximalSpaces(const Instance& instance,
                                                           const std::vector<BlockList>& blocks,
                                                           const UsableLengths& usable_lengths,
                                                           const Weights& weights)
    : instance_(instance), blocks_(blocks), weights_(weights), usable_lengths_(usable_lengths),
      remaining_copies_(at(instance.number_of_item_types()), 0)
{
    // Without bins the id keeps its default 0, so the instance must still have a bin type 0.
    if (instance.number_of_bins() > 0)
        bin_type_id_ = instance.bin_type_id(0);
    const Rectangle& bin = instance.bin_type(bin_type_id_).rect;
    usable_x_ = usable_lengths_.x(bin.x);
    usable_y_ = usable_lengths_.y(bin.y);
    for (const Block& block : bin_type_blocks()) {
        std::uint64_t signature = 0;
        // Types 3 and 67 share bit 3. Such a clash only costs a needless check later, whereas two
        // blocks without a common bit surely have no type in common.
        for (const auto& [item_type_id, copies] : block.item_type_copies)
            signature |= std::uint64_t{1} << (static_cast<std::uint64_t>(item_type_id) % 64);
        item_type_signatures_.push_back(signature);
    }
}

BranchingSchemeMaximalSpaces::NodePtr BranchingSchemeMaximalSpaces::root()
{
    auto node = std::make_shared<Node>();
    node->id = node_id_++;
    node->item_type_copies.assign(at(instance_.number_of_item_types()), 0);
    node->maximal_spaces.push_back({0, 0, usable_x_, usable_y_});
    const BinType& bin_type = instance_.bin_type(bin_type_id_);
    // Defects are cut out exactly like placed blocks, so nothing later has to know about them.
    for (const Defect& defect : bin_type.defects)
        update_maximal_spaces(node->maximal_spaces, {defect.pos.x, defect.pos.y, defect.rect.x, defect.rect.y});
    node->candidate_blocks.resize(bin_type_blocks().size());
    std::iota(node->candidate_blocks.begin(), node->candidate_blocks.end(), 0);
    if (!bin_type.defects.empty())
        filter_spaces(*node);
    return node;
}

BranchingSchemeMaximalSpaces::NodePtr BranchingSchemeMaximalSpaces::next_child(const NodePtr& node)
{
    // Only the first call lists the insertions. The swap hands the list to the node, because the
    // buffer is overwritten when another node is listed.
    if (node->next_child_pos == 0) {
        insertions(*node);
        node->insertions.swap(insertion_buffer_);
    }
    const std::int64_t position = node->next_child_pos++;
    if (position >= std::ssize(node->insertions))
        return nullptr;
    auto result = std::make_shared<Node>();
    // Copies the packing part alone: the child starts with no insertions and its cursor at 0, and
    // so will list its own.
    static_cast<Packing&>(*result) = static_cast<const Packing&>(*node);
    child(*result, node->insertions[at(position)]);
    // The completion runs on a copy, so the child keeps just its one new block and takes over only
    // the profit reached.
    Packing completion = *result;
    complete_greedily(completion);
    result->guide = completion.profit;
    return result;
}

// Expects an insertion made from this node's own candidates and spaces; the copies, the weight and
// the room are not checked again here.
void BranchingSchemeMaximalSpaces::child(Packing& node, const Insertion& insertion)
{
    const Block& block = bin_type_blocks()[at(insertion.block_id)];
    const BinType& bin_type = instance_.bin_type(bin_type_id_);
    node.id = node_id_++;
    // Priced first, while the node's consumptions do not yet include this block.
    node.profit += penalized_profit(node, block);
    if (!bin_type.resources.empty()) {
        if (node.resource_consumptions.empty())
            node.resource_consumptions.assign(bin_type.resources.size(), 0.0);
        for (std::size_t resource = 0; resource < bin_type.resources.size(); ++resource)
            node.resource_consumptions[resource] += block.resource_consumptions[resource];
    }
    for (const auto& [item_type_id, copies] : block.item_type_copies)
        node.item_type_copies[at(item_type_id)] += copies;
    node.item_area += block.item_area;
    node.weight += block.weight;
    ++node.number_of_blocks;
    node.number_of_items += block.number_of_items;
    node.placed_blocks.push_back({insertion.block_id, insertion.x, insertion.y});

    // Candidates that no longer fit the copies, the weight or a hard capacity leave for good.
    // Every candidate fitted the copies before this block; only those that hold one of its item
    // types may not fit any more, and without a weight limit or resources the others are not
    // even looked at.
    const BlockList& blocks = bin_type_blocks();
    const std::uint64_t placed_types = item_type_signatures_[at(insertion.block_id)];
    const bool limits_weight = bin_type.maximum_weight != std::numeric_limits<Weight>::infinity();
    const bool has_resources = !node.resource_consumptions.empty();
    std::vector<std::int32_t>& candidates = node.candidate_blocks;
    for (std::size_t position = 0; position < candidates.size();) {
        const bool shares_types = (item_type_signatures_[at(candidates[position])] & placed_types) != 0;
        bool refused = false;
        if (shares_types || limits_weight || has_resources) {
            const Block& candidate = blocks[at(candidates[position])];
            refused = candidate.weight + node.weight > bin_type.maximum_weight;
            if (shares_types)
                for (const auto& [item_type_id, copies] : candidate.item_type_copies) {
                    if (refused)
                        break;
                    // The node's copies already include the new block. With 5 copies of a type and
                    // 4 placed, a candidate holding 1 stays (5 > 5 is false) and one holding 2 is
                    // refused (6 > 5).
                    refused =
                        node.item_type_copies[at(item_type_id)] + copies > instance_.item_type(item_type_id).copies;
                }
            // Penalized resources never refuse a block, they only lower its profit. The margin
            // absorbs rounding in the summed consumptions: a capacity of 100 admits up to
            // 100.0000001.
            for (std::size_t resource = 0; !refused && resource < node.resource_consumptions.size(); ++resource)
                refused = !bin_type.resources[resource].penalize
                          && node.resource_consumptions[resource] + candidate.resource_consumptions[resource]
                                 > bin_type.resources[resource].capacity * kCapacityTolerance;
        }
        if (refused) {
            // The last candidate fills the gap, so the position stays put to examine it next. This
            // loses the order, which the list does not promise.
            candidates[position] = candidates.back();
            candidates.pop_back();
        } else {
            ++position;
        }
    }

    // The spaces are cut only now because the filter after it must see the reduced candidates;
    // otherwise spaces that only refused blocks fit would remain.
    update_maximal_spaces(node.maximal_spaces, {insertion.x, insertion.y, block.rect.x, block.rect.y});
    filter_spaces(node);
}

void BranchingSchemeMaximalSpaces::complete_greedily(Packing& node)
{
    // Ends because every round uses up item copies and room. Each round also takes a node id, so
    // the ids of successive children have gaps.
    for (;;) {
        const Insertion insertion = best_insertion(node);
        if (insertion.block_id == -1)
            return;
        child(node, insertion);
    }
}

void BranchingSchemeMaximalSpaces::update_usable_lengths(const Packing& node)
{
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id)
        remaining_copies_[at(item_type_id)] =
            instance_.item_type(item_type_id).copies - node.item_type_copies[at(item_type_id)];
    // Every space of the node and of its completions lies inside one of the node's spaces, so
    // no length beyond their longest sides is ever asked for; a bin that fills up needs ever
    // shorter sums.
    Length longest_x = 0;
    Length longest_y = 0;
    for (const MaximalSpace& space : node.maximal_spaces) {
        longest_x = std::max(longest_x, space.lx);
        longest_y = std::max(longest_y, space.ly);
    }
    fill_usable_lengths(instance_, remaining_copies_, longest_x, longest_y, usable_lengths_);
}

// Replaces each space that overlaps the rectangle by up to four full-length strips around it. A 10
// by 6 space at (0, 0) with a 4 by 2 block in its corner leaves a 6 by 6 strip at (4, 0) and a 10
// by 4 strip at (0, 2), which overlap. The list stays maximal provided no space lay inside another
// beforehand.
void BranchingSchemeMaximalSpaces::update_maximal_spaces(std::vector<MaximalSpace>& spaces,
                                                         const MaximalSpace& occupied)
{
    for (std::size_t position = 0; position < spaces.size();) {
        // A copy, since the slot is overwritten below and adding pieces may reallocate the list.
        const MaximalSpace space = spaces[position];
        // Strict comparisons: a space that merely shares an edge with the rectangle stays whole.
        // The strips appended below only touch it too, so the loop passes over them and ends.
        const bool overlaps = occupied.x < space.x + space.lx && space.x < occupied.x + occupied.lx
                              && occupied.y < space.y + space.ly && space.y < occupied.y + occupied.ly;
        if (!overlaps) {
            ++position;
            continue;
        }
        spaces[position] = spaces.back();
        spaces.pop_back();
        // A strip may be dropped because it lies inside a space not yet cut. Nothing is lost:
        // being clear of the rectangle, it also lies inside one of the strips that space leaves.
        if (occupied.x > space.x)
            add_piece(spaces, {space.x, space.y, occupied.x - space.x, space.ly});
        if (occupied.x + occupied.lx < space.x + space.lx)
            add_piece(spaces, {occupied.x + occupied.lx, space.y, space.x + space.lx - occupied.x - occupied.lx,
                               space.ly});
        if (occupied.y > space.y)
            add_piece(spaces, {space.x, space.y, space.lx, occupied.y - space.y});
        if (occupied.y + occupied.ly < space.y + space.ly)
            add_piece(spaces, {space.x, occupied.y + occupied.ly, space.lx,
                               space.y + space.ly - occupied.y - occupied.ly});
    }
}

// Dropping a space is final but loses nothing, because candidates only ever leave a node and its
// descendants, so a block that fits there cannot turn up later.
void BranchingSchemeMaximalSpaces::filter_spaces(Packing& node) const
{
    const BlockList& blocks = bin_type_blocks();
    std::vector<MaximalSpace>& spaces = node.maximal_spaces;
    for (std::size_t position = 0; position < spaces.size();) {
        const MaximalSpace& space = spaces[position];
        bool fits = false;
        for (const std::int32_t block_id : node.candidate_blocks) {
            const Rectangle& size = blocks[at(block_id)].rect;
            if (size.x <= space.lx && size.y <= space.ly) {
                fits = true;
                break;
            }
        }
        if (fits) {
            ++position;
        } else {
            spaces[position] = spaces.back();
            spaces.pop_back();
        }
    }
}

// Strict, so of two nodes with equal guides neither is better.
bool BranchingSchemeMaximalSpaces::better(const NodePtr& node_1, const NodePtr& node_2) const
{
    check_objective(__PRETTY_FUNCTION__, instance_.objective());
    return node_1->guide > node_2->guide;
}

bool BranchingSchemeMaximalSpaces::bound(const NodePtr& /*node_1*/, const NodePtr& node_2) const
{
    check_objective(__PRETTY_FUNCTION__, instance_.objective());
    // Nothing beats a packing of every item.
    return node_2->number_of_items == instance_.number_of_items();
}

bool BranchingSchemeMaximalSpaces::operator()(const NodePtr& node_1, const NodePtr& node_2) const
{
    // The root's guide stays 0, so it would fall behind its children if guides alone decided.
    const bool root_1 = node_1->number_of_blocks == 0;
    const bool root_2 = node_2->number_of_blocks == 0;
    if (root_1 != root_2)
        return root_1;
    if (node_1->guide != node_2->guide)
        return node_1->guide > node_2->guide;
    if (node_1->profit != node_2->profit)
        return node_1->profit > node_2->profit;
    // Ids grow as nodes are built, so on a full tie the newer node goes first, and two distinct
    // nodes of this scheme never compare equal.
    return node_1->id > node_2->id;
}

Solution BranchingSchemeMaximalSpaces::to_solution(const NodePtr& node)
{
    // The node is shared and read-only, hence the copy.
    Packing completion = *node;
    complete_greedily(completion);
    SolutionBuilder builder(instance_);
    const BinPos bin_pos = builder.add_bin(bin_type_id_, 1);
    const BlockList& blocks = bin_type_blocks();
    // Item positions are relative to their block: a block at (4, 2) holding an item at (3, 0) puts
    // that item at (7, 2) in the bin.
    for (const PlacedBlock& placed : completion.placed_blocks)
        for (const BlockItem& item : blocks[at(placed.block_id)].items)
            builder.add_item(bin_pos, item.item_type_id, {placed.x + item.x, placed.y + item.y}, item.rotate);
    return builder.build();
}

}  // namespace packing::rectangle
