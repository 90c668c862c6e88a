/*
 * Ranks and prunes the nodes of the branching scheme's tree search. One set of functions judges
 * solutions against the best node known, and the two bound overloads both end in waste_bound for
 * the bin and open-dimension objectives, one for a built node and one for an insertion still to be
 * built. The call operator orders nodes by the chosen guide, and dominates compares skylines of
 * nodes that NodeHasher treats as equal. The objective, the guide id and the prefix areas of the
 * bins are read from the scheme and never changed here.
 */
#include "rectangle/branching_scheme/branching_scheme.hpp"
#include "rectangle/packing/index_cast.hpp"

#include "rectangle/packing/signed_error.hpp"
#include "rectangle/treesearch/copies_hash.hpp"

#include <algorithm>
#include <sstream>
#include <string_view>

namespace packing::rectangle {
namespace {

// Being noreturn, it lets the default branch of a switch end a function that returns a value
// without a return statement of its own.
[[noreturn]] void throw_unsupported_objective(std::string_view signature, Objective objective)
{
    std::ostringstream text;
    text << "does not support objective '" << objective << "'.";
    throw_logic_error(signature, text.str());
}

// Axle weights of two nodes equal within this tolerance do not decide dominance.
constexpr double kAxleWeightTolerance = 1e-6;

// Under IEEE arithmetic a zero denominator yields infinity or NaN instead of a trap, so a node
// without item area can still be ranked; 0/0 is the NaN case that decide deals with.
double ratio(double numerator, double denominator)
{
    return numerator / denominator;
}

// The y-start of the topmost band of the last bin's skyline.
Length top_band_start(const BranchingScheme::Node& node)
{
    const auto& bands = node.uncovered_items;
    // Bands are stored from bottom to top and touch each other, so the end of the second-last band
    // is the start of the last. A skyline with fewer than two bands starts at 0.
    return bands.size() >= 2 ? bands[bands.size() - 2].ye : 0;
}

}  // namespace

// True only when node 1 is strictly better, so a tie keeps the node already held. Where the
// objective needs a complete packing, an incomplete node 1 never wins and a complete one beats any
// incomplete node 2.
bool BranchingScheme::better(const NodePtr& node_1, const NodePtr& node_2) const
{
    const bool complete_1 = leaf(node_1);
    const bool complete_2 = leaf(node_2);
    switch (instance_->objective()) {
    case Objective::BinPacking:
    case Objective::VariableSizedBinPacking:
        return complete_1 && (!complete_2 || node_1->number_of_bins < node_2->number_of_bins);
    case Objective::BinPackingWithLeftovers:
        if (!complete_1)
            return false;
        // Completeness is settled first, then the number of bins; the leftover value counts only
        // between two complete nodes with equally many bins.
        if (!complete_2 || node_1->number_of_bins != node_2->number_of_bins)
            return !complete_2 || node_1->number_of_bins < node_2->number_of_bins;
        return node_1->leftover_value > node_2->leftover_value;
    case Objective::OpenDimensionX:
    case Objective::OpenDimensionY:
        return complete_1 && (!complete_2 || node_1->xe_max < node_2->xe_max);
    case Objective::Knapsack:
    case Objective::Feasibility:
        return node_1->profit > node_2->profit;
    case Objective::SequentialOneDimensionalRectangleSubproblem:
        if (node_1->profit != node_2->profit)
            return node_1->profit > node_2->profit;
        // With equal profit the smaller sum of both axle overweights wins: 2 + 1 beats 0 + 4.
        return node_1->middle_axle_overweight + node_1->rear_axle_overweight
               < node_2->middle_axle_overweight + node_2->rear_axle_overweight;
    default:
        throw_unsupported_objective(__PRETTY_FUNCTION__, instance_->objective());
    }
}

// True means that node 1 can be dropped because nothing below it would improve on node 2. Ties are
// dropped as well, since better asks for a strict gain.
bool BranchingScheme::bound(const NodePtr& node_1, const NodePtr& node_2) const
{
    switch (instance_->objective()) {
    case Objective::BinPacking:
    case Objective::VariableSizedBinPacking:
    case Objective::OpenDimensionX:
    case Objective::OpenDimensionY:
        return waste_bound(node_1->waste, node_1->xe_max, *node_2);
    case Objective::BinPackingWithLeftovers:
        return leaf(node_2)
               && (node_1->number_of_bins > node_2->number_of_bins
                   || (node_1->number_of_bins == node_2->number_of_bins
                       && node_2->leftover_value >= node_1->leftover_value));
    case Objective::Knapsack:
    case Objective::Feasibility:
        // Once node 2 is a leaf no further profit can be gained, so every other node is cut;
        // before that nothing is.
        return leaf(node_2);
    case Objective::SequentialOneDimensionalRectangleSubproblem:
        return false;
    default:
        throw_unsupported_objective(__PRETTY_FUNCTION__, instance_->objective());
    }
}

// Judges a child from its front alone, which saves building a node that would be pruned at once. A
// false result settles nothing about the child.
bool BranchingScheme::bound(const NodePtr& parent, const Insertion& insertion, const NodePtr& node) const
{
    switch (instance_->objective()) {
    case Objective::BinPacking:
    case Objective::VariableSizedBinPacking:
    case Objective::OpenDimensionX:
    case Objective::OpenDimensionY:
        break;
    default:
        return false;
    }
    // A complete child may be better than the node even when it is pruned; it is built.
    if (!leaf(node) || parameters_.staircase || parent->number_of_items + 1 == instance_->number_of_items())
        return false;
    const ChildFront front = child_front(*parent, insertion);
    return waste_bound(front.waste, front.xe_max, *node);
}

// Turns the waste into the least bin count or length that a completion needs and compares it with
// best. An incomplete best gives nothing to compare with, so nothing is pruned.
bool BranchingScheme::waste_bound(Area waste, Length xe_max, const Node& best) const
{
    if (best.number_of_items != instance_->number_of_items())
        return false;
    const Area total_item_area = instance_->total_item_area();
    if (instance_->objective() == Objective::OpenDimensionX || instance_->objective() == Objective::OpenDimensionY) {
        // Divided by the bin's height plus one, read in the instance as given for both axes.
        const Length height = instance_->bin_type(0).rect.y;
        // The larger of two lower bounds counts: the length already used and the length the total
        // area asks for. With item area 90, waste 11 and height 9 the second is (90 + 11 - 1) / 10
        // = 10, so a best length of 10 or less prunes.
        return std::max(xe_max, (total_item_area + waste - 1) / (height + 1)) >= best.xe_max;
    }
    // The bins, taken in order, that the items and the waste need at least.
    const Area needed = waste + total_item_area;
    // Without any area to place, zero bins are needed, and only a best node with zero bins would
    // prune.
    if (needed <= 0)
        return 0 >= best.number_of_bins;
    // Even all bins together cannot hold this area, so no completion exists. The test also keeps
    // the search below from running off the end.
    if (needed > previous_bins_area_.back())
        return true;
    // Entry k holds the area of the first k bins, so the index of the first entry not below the
    // needed area is the bin count. With 0, 100, 200, 300 and a needed area of 150 the result is
    // 2, which prunes a best of 2 bins but not one of 3.
    const auto bins_needed = static_cast<BinPos>(
        std::lower_bound(previous_bins_area_.begin() + 1, previous_bins_area_.end(), needed)
        - previous_bins_area_.begin());
    return bins_needed >= best.number_of_bins;
}

// Returns true when node 1 is to be explored before node 2. The smaller guide value goes first,
// and equal values fall back to the smaller id, which keeps the order of distinct nodes
// deterministic.
bool BranchingScheme::operator()(const NodePtr& node_1, const NodePtr& node_2) const
{
    if (parameters_.group_guiding == 1 && node_1->group_score != node_2->group_score)
        return node_1->group_score > node_2->group_score;

    // A guide value that is not a number decides with a plain comparison (false).
    const auto decide = [](double value_1, double value_2, bool& decided) {
        decided = value_1 != value_2;
        return value_1 < value_2;
    };
    bool decided = false;
    bool first = false;
    const Node& a = *node_1;
    const Node& b = *node_2;
    switch (parameters_.guide_id) {
    case 0:
        first = decide(ratio(static_cast<double>(a.guide_area), static_cast<double>(a.guide_item_area)),
                       ratio(static_cast<double>(b.guide_area), static_cast<double>(b.guide_item_area)), decided);
        break;
    case 1:
        // The area ratio is weighted by the item count over the shape factor: 1.2 with factor 40
        // and 4 items gives 1.2 / 40 * 4 = 0.12.
        first = decide(ratio(static_cast<double>(a.guide_area), static_cast<double>(a.guide_item_area))
                           / a.guide_shape_factor * a.number_of_items,
                       ratio(static_cast<double>(b.guide_area), static_cast<double>(b.guide_item_area))
                           / b.guide_shape_factor * b.number_of_items,
                       decided);
        break;
    case 2:
    case 3: {
        // The box below the top band, up to the furthest x-end, per unit of item area: start 8,
        // x-end 10 and item area 64 give 1.25. A skyline with a single band has the value 0.
        double value_a = static_cast<double>(top_band_start(a)) * static_cast<double>(a.xe_max)
                         / static_cast<double>(a.item_area);
        double value_b = static_cast<double>(top_band_start(b)) * static_cast<double>(b.xe_max)
                         / static_cast<double>(b.item_area);
        if (parameters_.guide_id == 3) {
            value_a = value_a / static_cast<double>(a.item_area) * a.number_of_items;
            value_b = value_b / static_cast<double>(b.item_area) * b.number_of_items;
        }
        first = decide(value_a, value_b, decided);
        break;
    }
    case 4:
        first = decide(static_cast<double>(a.guide_area) / a.guide_profit,
                       static_cast<double>(b.guide_area) / b.guide_profit, decided);
        break;
    case 5:
        first = decide(static_cast<double>(a.guide_area) / a.guide_profit / static_cast<double>(a.item_area)
                           * a.number_of_items,
                       static_cast<double>(b.guide_area) / b.guide_profit / static_cast<double>(b.item_area)
                           * b.number_of_items,
                       decided);
        break;
    case 6:
        decided = a.waste != b.waste;
        first = a.waste < b.waste;
        break;
    case 8:
    case 9: {
        // Nodes at or above the target load first; below it, the higher load first; among
        // nodes at or above it, by axle weight.
        const double load_a = static_cast<double>(a.item_area) / static_cast<double>(a.guide_area);
        const double load_b = static_cast<double>(b.item_area) / static_cast<double>(b.guide_area);
        const double target = target_fill_ratio_;
        // With a target of 0.8, load 0.85 goes before 0.7, and 0.7 before 0.6. Loads 0.85 and 0.9
        // both pass through to the weights below, as do equal loads.
        if (load_a != load_b) {
            if (load_a < target)
                return load_b < target && load_b < load_a;
            if (load_b < target)
                return true;
        }
        const NodeGroup& group_a = a.groups.front();
        const NodeGroup& group_b = b.groups.front();
        if (parameters_.guide_id == 8)
            first = decide(group_a.middle_axle_weight, group_b.middle_axle_weight, decided);
        else
            first = decide(group_b.weight, group_a.weight, decided);
        break;
    }
    default:
        break;
    }
    if (decided)
        return first;
    return a.id < b.id;
}

// True when node 1 makes node 2 superfluous. The items placed are not compared here, so the caller
// has to pass nodes with equal item copies, the equality that NodeHasher tests.
bool BranchingScheme::dominates(const NodePtr& node_1, const NodePtr& node_2) const
{
    const Node& a = *node_1;
    const Node& b = *node_2;
    if (instance_->objective() == Objective::SequentialOneDimensionalRectangleSubproblem) {
        if (parameters_.guide_id == 8
            && a.groups.front().middle_axle_weight > b.groups.front().middle_axle_weight + kAxleWeightTolerance)
            return false;
        if (parameters_.guide_id == 9
            && a.groups.front().rear_axle_weight > b.groups.front().rear_axle_weight + kAxleWeightTolerance)
            return false;
    }
    // Fewer bins dominate at once, whatever the skylines look like; resources and bands matter
    // only for equal bin counts.
    if (a.number_of_bins != b.number_of_bins)
        return a.number_of_bins < b.number_of_bins;
    for (std::size_t resource = 0; resource < a.bin_resource_usage.size() && resource < b.bin_resource_usage.size();
         ++resource)
        if (a.bin_resource_usage[resource] > b.bin_resource_usage[resource])
            return false;

    // Node 1 dominates when its skyline nowhere reaches further than node 2's, compared band by
    // band from the top. Node 1's top band counts with its own x-end, every other band with
    // the x-end for dominance; only the side that steps down takes its new band's value.
    const auto& bands_a = a.uncovered_items;
    const auto& bands_b = b.uncovered_items;
    // An empty skyline reaches nowhere, so an empty node 1 dominates, while an empty node 2 is
    // dominated only by another empty one.
    if (bands_a.empty() || bands_b.empty())
        return bands_a.empty();
    std::size_t pos_a = bands_a.size() - 1;
    std::size_t pos_b = bands_b.size() - 1;
    Length reach_b = bands_b[pos_b].xe_dominance;
    Length reach_a = bands_a[pos_a].xe;
    const auto step_to = [this](Length reach, const UncoveredItem& band) {
        // In staircase mode the reach never shrinks on the way down, so a band counts at least as
        // far as those above it.
        return parameters_.staircase ? std::max(reach, band.xe_dominance) : band.xe_dominance;
    };
    // Take node 1 with bands 0-4 reaching 5 and 4-10 reaching 3, and node 2 with 0-6 reaching 5
    // and 6-10 reaching 4. The pairs compared are 4 against 3, 5 against 3 and 5 against 5, so
    // node 1 dominates.
    while (reach_b >= reach_a) {
        if (pos_a == 0 && pos_b == 0)
            return true;
        const Length ys_a = bands_a[pos_a].ys;
        const Length ys_b = bands_b[pos_b].ys;
        // The side whose band starts higher steps down, and both step when the starts are equal.
        // As both bottom bands start at the same y, a side at position 0 waits for the other and
        // no position wraps below zero.
        if (ys_a <= ys_b) {
            --pos_b;
            reach_b = step_to(reach_b, bands_b[pos_b]);
        }
        if (ys_a >= ys_b) {
            --pos_a;
            reach_a = step_to(reach_a, bands_a[pos_a]);
        }
    }
    return false;
}

// Hash and equality must keep using the same field: nodes with equal copies have to get equal
// hashes, or a hash container would miss them.
std::size_t BranchingScheme::NodeHasher::operator()(const NodePtr& node) const
{
    return static_cast<std::size_t>(treesearch::hash_copies(node->item_number_of_copies));
}

bool BranchingScheme::NodeHasher::operator()(const NodePtr& a, const NodePtr& b) const
{
    return a->item_number_of_copies == b->item_number_of_copies;
}

}  // namespace packing::rectangle
