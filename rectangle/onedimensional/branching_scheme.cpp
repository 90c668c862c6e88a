/*
 * Defines the nodes and moves of a tree search that packs items one after another into bins laid
 * end to end on one line. `insertions` lists the moves from a node, `child_tmp` turns a move into
 * a node, and `child_values` computes just the numbers the guides and bounds read, so `bound` and
 * `dropped` can judge a move before its node exists. `better` and `dominates` compare finished
 * nodes, and `to_solution` replays the chain of parents. The move list and the id counter belong
 * to the scheme and change during the search, so calls on one scheme must not overlap.
 */
#include "rectangle/onedimensional/branching_scheme.hpp"

#include "rectangle/detail/consumption_schedule.hpp"
#include "rectangle/onedimensional/solution_builder.hpp"
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <algorithm>
#include <compare>
#include <cmath>
#include <limits>
#include <numeric>
#include <sstream>

namespace packing::onedimensional {
namespace {

// Resources may exceed their capacity by this factor before a move is refused.
constexpr double kResourceSlack = 1.000000001;

// Floating-point division without a guard: 0 over 0 gives a NaN and a positive number over 0 gives
// infinity, and the two orders below are made to take both.
double ratio(double numerator, double denominator) { return numerator / denominator; }

// The hash of a node's copies is the sum over its item types of a mixed value of (item type,
// copies) less that of (item type, 0), so the root's is 0 and a move changes it in constant
// time.
std::uint64_t copies_hash(ItemTypeId item_type_id, ItemCount copies)
{
    // The item type fills the upper 32 bits and the copies the lower: type 2 with 3 copies gives
    // 0x0000000200000003. The casts through unsigned 32-bit values keep a sign from spreading into
    // the upper half.
    std::uint64_t z = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(item_type_id)) << 32)
                      | static_cast<std::uint32_t>(copies);
    // Unsigned arithmetic wraps modulo 2^64, as intended here. Each step can be undone, the
    // multipliers being odd, so different words stay different; collisions can arise only in the
    // sum over the item types.
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The guides' order on two values: less when `a` goes first. The smaller value goes first; a
// NaN (a ratio over a node with nothing in it) goes after every number, so the order stays a
// strict weak order. Equal values, and two NaNs, do not decide.
std::weak_ordering smaller_first(double a, double b)
{
    const bool a_nan = std::isnan(a);
    const bool b_nan = std::isnan(b);
    // False sorts before true, so a number against a NaN gives less and two NaNs give equivalent.
    if (a_nan || b_nan)
        return a_nan <=> b_nan;
    if (a == b)
        return std::weak_ordering::equivalent;
    return a < b ? std::weak_ordering::less : std::weak_ordering::greater;
}

// Reverses the order by swapping the arguments, except when a NaN is present: the swap would then
// put the NaN first.
std::weak_ordering larger_first(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return smaller_first(a, b);
    return smaller_first(b, a);
}

}  // namespace

// Keeps a pointer to the instance, which therefore has to outlive the scheme. The bin order fixed
// here is the order in which the search opens bins and `to_solution` adds them.
BranchingScheme::BranchingScheme(const Instance& instance, GuideId guide_id, bool canonical_order)
    : instance_(&instance), guide_id_(guide_id)
{
    std::vector<BinTypeId> order(at(instance.number_of_bin_types()));
    std::iota(order.begin(), order.end(), 0);
    // For a knapsack the shorter bins come first; the stable sort leaves types of equal length in
    // the instance's order. Other objectives keep that order throughout.
    if (instance.objective() == Objective::Knapsack)
        std::stable_sort(order.begin(), order.end(), [&instance](BinTypeId a, BinTypeId b) {
            return instance.bin_type(a).length < instance.bin_type(b).length;
        });
    Length position = 0;
    // Each copy of a bin type gets its own stretch of the line: two bins of 10 followed by one of
    // 6 start at 0, 10 and 20 and end at 10, 20 and 26.
    for (const BinTypeId bin_type_id : order) {
        const BinType& bin_type = instance.bin_type(bin_type_id);
        for (BinCount copy = 0; copy < bin_type.copies; ++copy) {
            bin_type_ids_.push_back(bin_type_id);
            bin_start_positions_.push_back(position);
            position += bin_type.length;
            bin_end_positions_.push_back(position);
        }
    }

    for (const ItemType& item_type : instance.item_types()) {
        total_nested_item_length_ += item_type.copies * item_type.nested_length();
        // The best profit per unit of nested length among the types that earn something. One
        // profitable type without a positive nested length makes it infinite for good, and
        // `upper_bound` then falls back on the total profit.
        if (item_type.profit > 0) {
            if (item_type.nested_length() > 0)
                maximum_efficiency_ =
                    std::max(maximum_efficiency_, item_type.profit / static_cast<double>(item_type.nested_length()));
            else
                maximum_efficiency_ = std::numeric_limits<double>::infinity();
        }
    }
    insertions_.reserve(at(instance.number_of_item_types()));
    // A common length lets `bins_to_reach` divide instead of search. The test for an empty list
    // comes first because `front` needs an element.
    if (!bin_type_ids_.empty()
        && std::all_of(bin_type_ids_.begin(), bin_type_ids_.end(), [&](BinTypeId bin_type_id) {
               return instance.bin_type(bin_type_id).length == instance.bin_type(bin_type_ids_.front()).length;
           }))
        uniform_bin_length_ = instance.bin_type(bin_type_ids_.front()).length;
    prepare_canonical_order(canonical_order);
    prepare_lookahead();
}

// Ranks the item types by falling length, so that a bin's content is tried in one order instead of
// in all its permutations. The ranking is left out when several bin types, resources, fixed items,
// precedences, nesting or a finite weight limit after an item are present; with nesting or such a
// limit, for instance, the order within a bin changes what fits. An empty rank list means no
// ranking, and that is what the other methods test.
void BranchingScheme::prepare_canonical_order(bool wanted)
{
    const Instance& instance = *instance_;
    if (!wanted)
        return;
    switch (instance.objective()) {
    case Objective::BinPacking:
    case Objective::VariableSizedBinPacking:
    case Objective::Feasibility:
        break;
    default:
        return;
    }
    if (instance.number_of_bin_types() != 1 || !instance.bin_type(0).resources.empty()
        || !instance.bin_type(0).fixed_items.empty() || !instance.precedences().empty())
        return;
    for (const ItemType& item_type : instance.item_types())
        if (item_type.nesting_length != 0 || std::isfinite(item_type.maximum_weight_after))
            return;
    std::vector<ItemTypeId> order(at(instance.number_of_item_types()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&instance](ItemTypeId a, ItemTypeId b) {
        return instance.item_type(a).length > instance.item_type(b).length;
    });
    // Turns the sorted list of types into a rank for each type: lengths 4, 9 and 6 sort as types
    // 1, 2, 0 and give the ranks 2, 0, 1.
    canonical_rank_.resize(order.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        canonical_rank_[at(order[rank])] = static_cast<std::int32_t>(rank);
}

BranchingScheme::NodePtr BranchingScheme::root()
{
    auto node = std::make_shared<Node>();
    // Ids rise in order of creation, which `operator()` uses to settle ties.
    node->id = next_node_id_++;
    node->item_number_of_copies.assign(at(instance_->number_of_item_types()), 0);
    return node;
}

// Tests one item against the parent's last bin and adds a move if every limit holds; a refused
// item leaves no trace. The parent must have a bin open, as its position is the number of bins
// less one.
void BranchingScheme::insertion_item(const NodePtr& parent, ItemTypeId item_type_id)
{
    const Instance& instance = *instance_;
    const ItemType& item_type = instance.item_type(item_type_id);
    const BinTypeId bin_type_id = bin_type_ids_[at(parent->number_of_bins - 1)];
    const BinType& bin_type = instance.bin_type(bin_type_id);
    const double tolerance = instance.weight_tolerance();

    // The item slides into the one before it by its nesting length: a bin of 10 filled to 7 still
    // takes a length of 4 with a nesting length of 1, since 4 + 7 - 1 = 10.
    if (item_type.length + parent->last_bin_length - item_type.nesting_length > bin_type.length)
        return;
    if (item_type.weight + parent->last_bin_weight - bin_type.maximum_weight > tolerance)
        return;
    // The least stackable item sets the limit for the whole bin: with 3 items inside, a newcomer
    // with a stackability of 3 is refused, because the bin would hold 4.
    if (std::min(item_type.maximum_stackability, parent->last_bin_maximum_number_of_items)
        < parent->last_bin_number_of_items + 1)
        return;
    // The weight that the items already in the bin still allow after them; `child_tmp` keeps it as
    // a running minimum.
    if (item_type.weight - parent->last_bin_remaining_weight > tolerance)
        return;
    if (!bin_type.resources.empty()) {
        // The schedule is read at the number of copies already in this bin, not in the whole
        // packing, so the first copy reads position 0.
        const ItemCount copies_in_bin = parent->last_bin_item_number_of_copies[at(item_type_id)];
        for (const ResourceConsumptionIndex& entry : item_type.resource_consumptions[at(bin_type_id)]) {
            const Resource& resource = bin_type.resources[at(entry.resource_id)];
            // Going over a penalised resource does not bar the move; `child_tmp` charges the
            // penalty to the profit instead.
            if (resource.penalize)
                continue;
            const double consumption = rectangle::detail::consumption(
                resource.consumptions[at(entry.consumption_pos)].schedule, copies_in_bin);
            if (consumption + parent->last_bin_resource_consumptions[at(entry.resource_id)]
                > resource.capacity * kResourceSlack)
                return;
        }
    }
    // The position stays -1 because the item goes into the parent's last bin.
    insertions_.push_back({item_type_id, 0, -1});
}

const std::vector<BranchingScheme::Insertion>& BranchingScheme::insertions(const NodePtr& parent)
{
    const Instance& instance = *instance_;
    // The list is a member reused from call to call, so the reference returned holds this parent's
    // moves until the next call.
    insertions_.clear();
    const auto remaining = [&](ItemTypeId item_type_id) {
        return parent->item_number_of_copies[at(item_type_id)] < instance.item_type(item_type_id).copies;
    };

    if (parent->number_of_bins > 0) {
        const BinType& bin_type = instance.bin_type(bin_type_ids_[at(parent->number_of_bins - 1)]);
        // In the canonical order a bin takes no item longer than the one packed last.
        const std::int32_t lowest_rank = canonical_rank_.empty() ? 0 : canonical_rank_[at(parent->item_type_id)];
        for (const ItemTypeId item_type_id : bin_type.item_type_ids)
            if (remaining(item_type_id) && (canonical_rank_.empty() || canonical_rank_[at(item_type_id)] >= lowest_rank))
                insertion_item(parent, item_type_id);
        // While something fits in the open bin, opening another is not offered as a move.
        if (!insertions_.empty())
            return insertions_;
    }

    const double tolerance = instance.weight_tolerance();
    // The loop ends at the first bin that takes something, so all the moves found share one
    // position. With bins of 3 and 8 ahead and just items of length 5 left, the bin of 3 is passed
    // over and stays empty.
    for (BinPos position = parent->number_of_bins;
         insertions_.empty() && position < static_cast<BinPos>(bin_type_ids_.size()); ++position) {
        const BinTypeId bin_type_id = bin_type_ids_[at(position)];
        const BinType& bin_type = instance.bin_type(bin_type_id);
        for (const ItemTypeId item_type_id : bin_type.item_type_ids) {
            if (!remaining(item_type_id))
                continue;
            const ItemType& item_type = instance.item_type(item_type_id);
            // The whole length counts here: in an empty bin there is no earlier item to nest into.
            if (item_type.length > bin_type.length)
                continue;
            if (item_type.weight - bin_type.maximum_weight > tolerance)
                continue;
            bool fits = true;
            for (const ResourceConsumptionIndex& entry : item_type.resource_consumptions[at(bin_type_id)]) {
                const Resource& resource = bin_type.resources[at(entry.resource_id)];
                if (!resource.penalize
                    && rectangle::detail::consumption(resource.consumptions[at(entry.consumption_pos)].schedule, 0)
                           > resource.capacity * kResourceSlack)
                    fits = false;
            }
            if (fits)
                insertions_.push_back({item_type_id, 1, position});
        }
    }
    // In the canonical order a bin opens with the longest item left.
    if (!canonical_rank_.empty() && insertions_.size() > 1) {
        const auto first = std::min_element(insertions_.begin(), insertions_.end(),
                                            [this](const Insertion& a, const Insertion& b) {
                                                return canonical_rank_[at(a.item_type_id)]
                                                       < canonical_rank_[at(b.item_type_id)];
                                            });
        // The move is copied out first, since `assign` overwrites the list the iterator points
        // into.
        const Insertion opening = *first;
        insertions_.assign(1, opening);
    }
    return insertions_;
}

// Derives the child from the parent's totals and one item, without testing the limits again, so
// the move must come from `insertions` on the same parent. The child shares ownership of its
// parent, which keeps the chain back to the root alive for `to_solution`.
BranchingScheme::Node BranchingScheme::child_tmp(const NodePtr& parent, const Insertion& insertion)
{
    const Instance& instance = *instance_;
    const ItemTypeId item_type_id = insertion.item_type_id;
    const ItemType& item_type = instance.item_type(item_type_id);

    Node node;
    node.parent = parent;
    node.item_type_id = item_type_id;
    node.item_number_of_copies = parent->item_number_of_copies;
    ItemCount& copies = node.item_number_of_copies[at(item_type_id)];
    // `copies` is a reference to the child's count, so both hash terms have to be taken before it
    // is raised.
    node.key_hash = parent->key_hash - copies_hash(item_type_id, copies) + copies_hash(item_type_id, copies + 1);
    ++copies;
    node.number_of_items = parent->number_of_items + 1;
    node.item_length = parent->item_length + item_type.length;
    node.squared_item_length = parent->squared_item_length + item_type.length * item_type.length;
    node.nested_item_length = parent->nested_item_length + item_type.nested_length();
    node.profit = parent->profit + item_type.profit;

    // A move into the open bin carries no usable position, so the parent's last bin is taken.
    const BinPos bin_position = insertion.new_bin ? insertion.bin_position : parent->number_of_bins - 1;
    const BinTypeId bin_type_id = bin_type_ids_[at(bin_position)];
    const BinType& bin_type = instance.bin_type(bin_type_id);
    const auto schedule = [&](const ResourceConsumptionIndex& entry) -> const std::vector<double>& {
        return bin_type.resources[at(entry.resource_id)].consumptions[at(entry.consumption_pos)].schedule;
    };

    if (insertion.new_bin) {
        // Positions start at 0, so opening position 3 makes four bins, those passed over included.
        node.number_of_bins = bin_position + 1;
        node.last_bin_length = item_type.length;
        node.last_bin_weight = item_type.weight;
        node.last_bin_number_of_items = 1;
        node.last_bin_maximum_number_of_items = item_type.maximum_stackability;
        node.last_bin_remaining_weight = item_type.maximum_weight_after;
        // The lists for the bin are filled just for bin types with resources. Elsewhere they stay
        // empty, and `dominates` tells the two cases apart by that.
        if (!bin_type.resources.empty()) {
            node.last_bin_item_number_of_copies.assign(at(instance.number_of_item_types()), 0);
            node.last_bin_item_number_of_copies[at(item_type_id)] = 1;
            node.last_bin_resource_consumptions.assign(bin_type.resources.size(), 0.0);
            for (const ResourceConsumptionIndex& entry : item_type.resource_consumptions[at(bin_type_id)]) {
                const Resource& resource = bin_type.resources[at(entry.resource_id)];
                double& load = node.last_bin_resource_consumptions[at(entry.resource_id)];
                load = rectangle::detail::consumption(schedule(entry), 0);
                if (resource.penalize && load > resource.capacity)
                    node.profit -= resource.penalty;
            }
        }
    } else {
        node.number_of_bins = parent->number_of_bins;
        node.last_bin_length = parent->last_bin_length + item_type.length - item_type.nesting_length;
        node.last_bin_weight = parent->last_bin_weight + item_type.weight;
        node.last_bin_number_of_items = parent->last_bin_number_of_items + 1;
        node.last_bin_maximum_number_of_items =
            std::min(parent->last_bin_maximum_number_of_items, item_type.maximum_stackability);
        // Two limits meet: what the new item allows after it, and what the earlier items allow
        // once its weight is taken off. With 20 left, an item of weight 6 that allows 10 leaves
        // min(10, 14) = 10.
        node.last_bin_remaining_weight =
            std::min(item_type.maximum_weight_after, parent->last_bin_remaining_weight - item_type.weight);
        if (!bin_type.resources.empty()) {
            node.last_bin_item_number_of_copies = parent->last_bin_item_number_of_copies;
            node.last_bin_resource_consumptions = parent->last_bin_resource_consumptions;
            const ItemCount copies_in_bin = node.last_bin_item_number_of_copies[at(item_type_id)];
            for (const ResourceConsumptionIndex& entry : item_type.resource_consumptions[at(bin_type_id)]) {
                const Resource& resource = bin_type.resources[at(entry.resource_id)];
                double& load = node.last_bin_resource_consumptions[at(entry.resource_id)];
                const double old_load = load;
                load += rectangle::detail::consumption(schedule(entry), copies_in_bin);
                // The penalty falls on the move that crosses the capacity, not on later ones: with
                // a capacity of 10, loads of 8, 11 and 14 are charged at 11 alone.
                if (resource.penalize && old_load <= resource.capacity && load > resource.capacity)
                    node.profit -= resource.penalty;
            }
            ++node.last_bin_item_number_of_copies[at(item_type_id)];
        }
    }

    // Measured along the line of bins, so the unused ends of earlier bins and the bins passed over
    // are included and turn into waste below. Two items of 7 in two bins of 10 end at 17 with an
    // item length of 14, which makes a waste of 3.
    node.current_length = bin_start_positions_[at(node.number_of_bins - 1)] + node.last_bin_length;
    node.waste = node.current_length - node.item_length;
    // Needs the space left behind the new item, so it comes after both branches have set the last
    // bin's length.
    node.unfillable_length = unfillable_length(*parent, insertion, bin_type.length - node.last_bin_length);
    node.id = next_node_id_++;
    return node;
}

// Builds a node for every move, without asking `bound` or `dropped` first.
std::vector<BranchingScheme::NodePtr> BranchingScheme::children(const NodePtr& parent)
{
    std::vector<NodePtr> result;
    // `insertions` refills the list that `child` reads, so take a copy of it first.
    const std::vector<Insertion> moves = insertions(parent);
    result.reserve(moves.size());
    for (const Insertion& insertion : moves)
        result.push_back(child(parent, insertion));
    return result;
}

// The values are listed by position and have to follow the order of the fields in `Values`. The
// profit counts as known because `child_tmp` has already taken off the penalties.
BranchingScheme::Values BranchingScheme::values(const Node& node)
{
    return {node.current_length, node.item_length,     node.squared_item_length,
            node.nested_item_length, node.waste,    node.number_of_items,
            node.profit,         true,                 node.unfillable_length};
}

// Repeats the sums of `child_tmp` without building a node or copying its lists. The two have to
// change together, or moves would be judged by numbers their nodes do not have.
BranchingScheme::Values BranchingScheme::child_values(const Node& parent, const Insertion& insertion) const
{
    const ItemType& item_type = instance_->item_type(insertion.item_type_id);
    Values child;
    child.current_length = insertion.new_bin
                               ? bin_start_positions_[at(insertion.bin_position)] + item_type.length
                               : parent.current_length + item_type.length - item_type.nesting_length;
    child.item_length = parent.item_length + item_type.length;
    child.squared_item_length = parent.squared_item_length + item_type.length * item_type.length;
    child.nested_item_length = parent.nested_item_length + item_type.nested_length();
    child.waste = child.current_length - child.item_length;
    child.number_of_items = parent.number_of_items + 1;
    child.profit = parent.profit + item_type.profit;
    const BinPos bin_position = insertion.new_bin ? insertion.bin_position : parent.number_of_bins - 1;
    const BinType& bin_type = instance_->bin_type(bin_type_ids_[at(bin_position)]);
    // Penalties are not worked out here, so the profit is marked as unknown whenever the bin type
    // has resources.
    child.profit_known = bin_type.resources.empty();
    // Taking off the bin's start gives back the length used inside this bin, for both kinds of
    // move.
    const Length last_bin_length = child.current_length - bin_start_positions_[at(bin_position)];
    child.unfillable_length = unfillable_length(parent, insertion, bin_type.length - last_bin_length);
    return child;
}

// If the line is too short for all the items left, the rest of it can earn at most its length
// times the best efficiency: with 10 left, a profit of 25 and an efficiency of 2, the bound is 45.
// Otherwise, or with an infinite efficiency, the bound is the profit of all the items.
double BranchingScheme::upper_bound(const Values& node) const
{
    const Length remaining = instance_->total_bin_length() - node.current_length;
    if (remaining < total_nested_item_length_ - node.nested_item_length && std::isfinite(maximum_efficiency_))
        return node.profit + static_cast<double>(remaining) * maximum_efficiency_;
    return instance_->total_item_profit();
}

double BranchingScheme::upper_bound(const NodePtr& node) const { return upper_bound(values(*node)); }

// Less means that `a` goes first. The guide id selects the measure; a tie, or an id without a
// case, is left to `lookahead_order`.
std::weak_ordering BranchingScheme::guide_order(const Values& a, const Values& b) const
{
    const auto d = [](auto value) { return static_cast<double>(value); };
    // The lengths the guides read count the last bin's unfillable gap as used and wasted.
    const auto current = [&d](const Values& v) { return d(v.current_length + v.unfillable_length); };
    const auto waste = [&d](const Values& v) { return d(v.waste + v.unfillable_length); };
    // Mean item length, and the waste share of the packing.
    const auto mean = [&d](const Values& v) { return ratio(d(v.item_length), d(v.number_of_items)); };
    // The added 0.1 keeps packings without waste apart: their shares would all be 0, and dividing
    // by the mean length would change nothing. With it, a mean of 5 gives 0.02 and a mean of 10
    // gives 0.01.
    const auto waste_share = [&](const Values& v) { return ratio(waste(v), current(v)) + 0.1; };
    std::weak_ordering decision = std::weak_ordering::equivalent;
    switch (guide_id_) {
    case 0:
        // Length used per unit of item length: 20 used for items of 16 gives 1.25, and a packing
        // without gaps or nesting gives 1.
        decision = smaller_first(ratio(current(a), d(a.item_length)), ratio(current(b), d(b.item_length)));
        break;
    case 1:
        // Dividing by the mean length favours nodes that have packed long items: a ratio of 1.25
        // becomes about 0.16 with a mean of 8 and about 0.31 with a mean of 4.
        decision = smaller_first(ratio(ratio(current(a), d(a.item_length)), mean(a)),
                                 ratio(ratio(current(b), d(b.item_length)), mean(b)));
        break;
    case 2:
        decision = smaller_first(ratio(waste_share(a), mean(a)), ratio(waste_share(b), mean(b)));
        break;
    case 3:
        // The mean of the squares rewards long items more than the plain mean does: lengths 2 and
        // 8 give 34, lengths 5 and 5 give 25, though both pairs have a mean of 5.
        decision = smaller_first(ratio(waste_share(a), ratio(d(a.squared_item_length), d(a.number_of_items))),
                                 ratio(waste_share(b), ratio(d(b.squared_item_length), d(b.number_of_items))));
        break;
    case 4:
        // Length used per unit of profit; a node that has used length but earned nothing gets
        // infinity and goes after every finite ratio.
        decision = smaller_first(ratio(current(a), a.profit), ratio(current(b), b.profit));
        break;
    case 5:
        decision = smaller_first(ratio(ratio(current(a), a.profit), mean(a)),
                                 ratio(ratio(current(b), b.profit), mean(b)));
        break;
    case 6:
        decision = smaller_first(waste(a), waste(b));
        break;
    case 7:
        decision = larger_first(upper_bound(a), upper_bound(b));
        break;
    case 8:
        decision = larger_first(upper_bound(a), upper_bound(b));
        // Bounds tie easily, for instance when both are the profit of all the items, and the waste
        // then decides.
        if (decision == 0)
            decision = smaller_first(waste(a), waste(b));
        break;
    default:
        break;
    }
    if (decision == 0)
        decision = lookahead_order(a, b);
    return decision;
}

// The older node wins a tie. As ids differ, two distinct nodes do not compare as equal, so an
// ordered container keeps both.
bool BranchingScheme::operator()(const NodePtr& node_1, const NodePtr& node_2) const
{
    const std::weak_ordering order = guide_order(values(*node_1), values(*node_2));
    if (order != 0)
        return order < 0;
    return node_1->id < node_2->id;
}

// Tells whether a move can be skipped unbuilt, because its child would sort after `last` and could
// not improve on `worst`. The final item is exempt, as it completes the packing and may give a new
// best solution.
bool BranchingScheme::dropped(const NodePtr& parent, const Insertion& insertion, const NodePtr& worst,
                              const NodePtr& last) const
{
    if (parent->number_of_items + 1 == instance_->number_of_items())
        return false;
    const Values child = child_values(*parent, insertion);
    // The guides and the pool read the profit, which a penalty may lower.
    if (!child.profit_known)
        return false;
    switch (instance_->objective()) {
    case Objective::BinPacking:
    case Objective::VariableSizedBinPacking:
    case Objective::BinPackingWithLeftovers:
        // Only complete packings are better than another.
        break;
    case Objective::Knapsack:
    case Objective::Feasibility:
        // For these objectives `better` accepts incomplete packings, so a child that earns more
        // than `worst` has to be built however poorly the guide ranks it.
        if (child.profit > worst->profit)
            return false;
        break;
    default:
        return false;
    }
    // The child's id would be the newest: a tie puts it after `last`.
    return guide_order(child, values(*last)) >= 0;
}

// `better` and `bound` have no return statement after this call, so it has to end by throwing.
void BranchingScheme::throw_unsupported_objective(const char* signature) const
{
    std::ostringstream text;
    text << "branching scheme 'onedimensional::BranchingScheme' does not support objective '"
         << instance_->objective() << "'.";
    throw_logic_error(signature, text.str());
}

// The comparison is strict: of two equal nodes, neither is better. For the bin packing objectives
// an unfinished packing does not beat anything, and a finished one beats any unfinished one.
bool BranchingScheme::better(const NodePtr& node_1, const NodePtr& node_2) const
{
    switch (instance_->objective()) {
    case Objective::BinPacking:
    case Objective::VariableSizedBinPacking:
        if (!leaf(node_1))
            return false;
        if (!leaf(node_2))
            return true;
        return node_1->number_of_bins < node_2->number_of_bins;
    case Objective::BinPackingWithLeftovers:
        if (!leaf(node_1))
            return false;
        if (!leaf(node_2))
            return true;
        return node_1->waste < node_2->waste;
    case Objective::Knapsack:
    case Objective::Feasibility:
        return node_1->profit > node_2->profit;
    default:
        throw_unsupported_objective(__PRETTY_FUNCTION__);
    }
}

// The number of bins, counted from the first, that a packing ending at `length` reaches into, or
// -1 beyond the last bin. With ends at 10, 20 and 26, a length of 10 gives 1, 11 gives 2 and 27
// gives -1. With bins of one length the division rounds up to the same answer: (11 + 9) / 10 = 2.
BinPos BranchingScheme::bins_to_reach(Length length) const
{
    if (length <= 0)
        return 0;
    if (bin_end_positions_.empty() || length > bin_end_positions_.back())
        return -1;
    // Bins of one length: no search.
    if (uniform_bin_length_ > 0)
        return (length + uniform_bin_length_ - 1) / uniform_bin_length_;
    const auto reached = std::lower_bound(bin_end_positions_.begin(), bin_end_positions_.end(), length);
    if (reached == bin_end_positions_.end())
        return -1;
    return static_cast<BinPos>(reached - bin_end_positions_.begin()) + 1;
}

// True when the node can be given up in view of `best`. The bin packing objectives need a complete
// `best` first, since until then any complete packing is an improvement.
bool BranchingScheme::bound(const Values& node, const NodePtr& best) const
{
    switch (instance_->objective()) {
    case Objective::BinPacking:
    case Objective::VariableSizedBinPacking: {
        if (!leaf(best))
            return false;
        // Where the packing would end if the remaining items left no gap but the one they
        // cannot fill in the last bin.
        const BinPos bins = bins_to_reach(node.current_length + node.unfillable_length - node.nested_item_length
                                          + total_nested_item_length_);
        // A node that ends at 17 with 14 of a total nested length of 40 packed and a gap of 1
        // would finish at 17 + 1 - 14 + 40 = 44, in the fifth bin of 10. It is cut if `best` uses
        // five bins or fewer, as a tie is no improvement, and also if the line is too short (-1).
        return bins == -1 || bins >= best->number_of_bins;
    }
    case Objective::BinPackingWithLeftovers:
        if (!leaf(best))
            return false;
        // Equal waste is cut as well, because `better` asks for strictly less.
        return node.waste >= best->waste;
    case Objective::Knapsack:
        // The profit bound does not prune here; it serves the guides that order the nodes.
        return false;
    case Objective::Feasibility:
        // One complete packing answers the question, so everything else can be cut from then on.
        return leaf(best);
    default:
        throw_unsupported_objective(__PRETTY_FUNCTION__);
    }
}

bool BranchingScheme::bound(const NodePtr& node, const NodePtr& best) const { return bound(values(*node), best); }

bool BranchingScheme::bound(const NodePtr& parent, const Insertion& insertion, const NodePtr& best) const
{
    // A child that completes the packing may still be a new best solution.
    if (parent->number_of_items + 1 == instance_->number_of_items())
        return false;
    // No case of `bound` reads the profit, so `profit_known` does not matter here as it does in
    // `dropped`.
    return bound(child_values(*parent, insertion), best);
}

// Nodes are equal when they have packed the same copies, whatever the order or the bins. Such
// nodes also share their `key_hash`, which is a sum; comparing the lists settles the collisions.
bool BranchingScheme::NodeHasher::operator()(const NodePtr& a, const NodePtr& b) const
{
    return a->item_number_of_copies == b->item_number_of_copies;
}

// Meant for two nodes with the same copies packed, the equality of `NodeHasher`, which is not
// tested again here. The comparisons let ties through, so two nodes with equal values dominate
// each other and the caller has to keep one of them.
bool BranchingScheme::dominates(const NodePtr& a, const NodePtr& b) const
{
    if (a->number_of_bins != b->number_of_bins || a->current_length > b->current_length || a->profit < b->profit)
        return false;
    if (!a->last_bin_resource_consumptions.empty()) {
        // A resource schedule reads the copies of each item type in the bin: only nodes that
        // packed the same item last are compared, by their loads.
        if (a->item_type_id != b->item_type_id)
            return false;
        // Equal numbers of bins put both nodes in the same bin position, hence in the same bin
        // type, so their load lists have the same length and order.
        for (std::size_t resource = 0; resource < a->last_bin_resource_consumptions.size(); ++resource)
            if (a->last_bin_resource_consumptions[resource] > b->last_bin_resource_consumptions[resource])
                return false;
        return true;
    }
    // Whatever item the last bin of `b` still takes, that of `a` takes too: the item packed
    // last matters only through these, and in the canonical order through its rank.
    if (!canonical_rank_.empty() && canonical_rank_[at(a->item_type_id)] > canonical_rank_[at(b->item_type_id)])
        return false;
    // `a` must be no heavier, allow at least as much weight and as many items, and hold no more
    // items; failing one of these, `b` might take an item that `a` cannot.
    return a->last_bin_weight <= b->last_bin_weight && a->last_bin_remaining_weight >= b->last_bin_remaining_weight
           && a->last_bin_maximum_number_of_items >= b->last_bin_maximum_number_of_items
           && a->last_bin_number_of_items <= b->last_bin_number_of_items;
}

Solution BranchingScheme::to_solution(const NodePtr& node) const
{
    std::vector<const Node*> chain;
    // The walk stops at the root, the node without a parent, which has no item to replay. The
    // chain comes out last item first, so it is reversed into packing order.
    for (const Node* current = node.get(); current->parent != nullptr; current = current->parent.get())
        chain.push_back(current);
    std::reverse(chain.begin(), chain.end());

    SolutionBuilder builder(*instance_);
    BinPos bins = 0;
    for (const Node* current : chain) {
        // Adds every bin up to the node's own, so bins passed over appear empty and the positions
        // stay aligned: going from 1 bin to 3 adds two, and the item goes into the second of them.
        while (bins < current->number_of_bins)
            builder.add_bin(bin_type_ids_[at(bins++)], 1);
        builder.add_item(bins - 1, current->item_type_id);
    }
    Solution solution = builder.build();

    // The moves are meant to respect these limits already, so a failure points to the scheme
    // rather than to the input and is thrown as a logic error. All the checks are evaluated before
    // the loop; the first failed one in the list supplies the message.
    const std::pair<bool, const char*> checks[] = {
        {solution.item_copies_respected(), "solution doesn't satisfy item copies."},
        {solution.bin_length_respected(), "solution doesn't satisfy bin length capacity."},
        {solution.bin_weight_respected(), "solution doesn't satisfy bin weight capacity."},
        {solution.maximum_stackability_respected(), "solution doesn't satisfy maximum stackability."},
        {solution.maximum_weight_after_respected(), "solution doesn't satisfy maximum weight after."},
        {solution.resources_respected(), "solution doesn't satisfy resource capacity."},
        {solution.eligibility_respected(), "solution doesn't satisfy eligibility."},
        {solution.bin_type_usage_order_respected(), "solution doesn't satisfy bin type usage order."},
    };
    for (const auto& [respected, text] : checks)
        if (!respected)
            throw_logic_error(__PRETTY_FUNCTION__, text);
    return solution;
}

}  // namespace packing::onedimensional
