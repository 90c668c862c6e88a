/*
 * Builds a search tree in which depth k settles decisions_[k], one copy of an item type, until a
 * leaf has settled them all. insertions lists the options of a node without changing it, and child
 * applies one of them to a full copy of the node's loads and counters. child repeats no fitting
 * test, so it relies on getting an insertion offered for that same node. better, bound and the
 * call operator compare nodes, and selection reads the result back through the parent links.
 */
#include "rectangle/benders_contiguity/contiguity_branching_scheme.hpp"

#include "rectangle/detail/consumption_schedule.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <cstddef>

namespace packing::rectangle::onedimensional_contiguity {
namespace {

// Room left for rounding when resource loads are summed in another order.
constexpr double kResourceCapacityTolerance = 1.000000001;

}  // namespace

BranchingScheme::BranchingScheme(const Instance& instance, const std::vector<NoGoodCut>& cuts)
    : instance_(instance), cuts_(cuts), height_(instance.bin_type(0).rect.y),
      units_(compute_units_and_candidates(instance, 0))
{
    for (ItemTypeId t = 0; t < instance.number_of_item_types(); ++t)
        for (ItemCount c = 0; c < instance.item_type(t).copies; ++c)
            decisions_.emplace_back(t, c);
    // Turns the cuts round into a list of cuts per candidate, so that insertions and child touch
    // only the cuts an option belongs to.
    candidate_cuts_.resize(units_.candidates.size());
    for (std::size_t k = 0; k < cuts.size(); ++k)
        for (const CandidateId id : cuts[k].candidate_ids)
            candidate_cuts_[at(id)].push_back(static_cast<std::int64_t>(k));
    // Suffix sums with a closing 0, so that a leaf's depth is a valid index too: copies with
    // profits 5, 5 and 3 give 13, 8, 3, 0.
    remaining_profits_.assign(decisions_.size() + 1, 0);
    for (std::size_t k = decisions_.size(); k-- > 0;)
        remaining_profits_[k] = remaining_profits_[k + 1] + instance.item_type(decisions_[k].first).profit;
}

BranchingScheme::NodePtr BranchingScheme::root()
{
    auto node = std::make_shared<Node>();
    node->id = next_id_++;
    node->item_copies.assign(at(instance_.number_of_item_types()), 0);
    node->position_loads.assign(units_.unit_candidates.size(), 0);
    node->resource_loads.assign(at(instance_.bin_type(0).number_of_resources()), 0);
    node->counters.assign(cuts_.size(), 0);
    return node;
}

// The result refers to a member buffer that the next call clears, so a caller that needs the list
// for longer must copy it, as children does.
const std::vector<BranchingScheme::Insertion>& BranchingScheme::insertions(const NodePtr& node)
{
    insertions_.clear();
    if (leaf(node))
        return insertions_;
    const auto [t, c] = decisions_[at(node->depth)];
    const BinType& bin_type = instance_.bin_type(0);
    for (const CandidateId id : units_.item_copy_candidates[at(t)][at(c)]) {
        const Candidate& candidate = units_.candidates[at(id)];
        bool fits = true;
        for (Length u = candidate.position; fits && u < candidate.position + candidate.length; ++u)
            fits = node->position_loads[at(u)] + candidate.height <= height_;
        for (std::size_t k = 0; fits && k < candidate_cuts_[at(id)].size(); ++k) {
            const auto cut = at(candidate_cuts_[at(id)][k]);
            // With a right-hand side of 2 and two of the cut's candidates already selected, a
            // third is refused, since 2 + 1 > 2.
            fits = node->counters[cut] + 1 <= cuts_[cut].right_hand_side;
        }
        for (const ResourceConsumptionIndex& index : instance_.resource_consumptions(t, 0)) {
            if (!fits)
                break;
            const BinTypeResource& resource = bin_type.resources[at(index.resource_id)];
            // A penalized resource does not rule an option out; child charges for it instead.
            if (resource.penalize)
                continue;
            const double usage = rectangle::detail::consumption(
                resource.consumptions[at(index.consumption_pos)].schedule, c);
            fits = node->resource_loads[at(index.resource_id)] + usage
                   <= resource.capacity * kResourceCapacityTolerance;
        }
        if (fits)
            insertions_.push_back({node->depth, true, id});
    }
    // Leaving the copy out comes last. Its option_id of 0 may also be a real candidate, so readers
    // must test placed first. Under another objective, a copy with no fitting candidate leaves the
    // list empty and the branch ends there.
    if (instance_.objective() == Objective::Knapsack)
        insertions_.push_back({node->depth, false, 0});
    return insertions_;
}

BranchingScheme::NodePtr BranchingScheme::child(const NodePtr& node, const Insertion& insertion)
{
    auto child = std::make_shared<Node>(*node);
    child->parent = node;
    child->decision = insertion.decision;
    child->placed = insertion.placed;
    child->option_id = insertion.option_id;
    child->depth = node->depth + 1;
    if (insertion.placed) {
        const Candidate& candidate = units_.candidates[at(insertion.option_id)];
        const ItemTypeId t = candidate.item_type_id;
        for (Length u = candidate.position; u < candidate.position + candidate.length; ++u)
            child->position_loads[at(u)] += candidate.height;
        ++child->item_copies[at(t)];
        for (const std::int64_t cut : candidate_cuts_[at(insertion.option_id)])
            ++child->counters[at(cut)];
        if (instance_.objective() == Objective::Knapsack)
            child->value += instance_.item_type(t).profit;
        const BinType& bin_type = instance_.bin_type(0);
        for (const ResourceConsumptionIndex& index : instance_.resource_consumptions(t, 0)) {
            const BinTypeResource& resource = bin_type.resources[at(index.resource_id)];
            double& load = child->resource_loads[at(index.resource_id)];
            const double before = load;
            load += rectangle::detail::consumption(resource.consumptions[at(index.consumption_pos)].schedule,
                                                   candidate.copy);
            // The penalty falls due on the step that crosses the capacity: with capacity 10, going
            // from 8 to 12 costs it, and going on from 12 to 15 does not.
            if (resource.penalize && before <= resource.capacity && load > resource.capacity)
                child->value -= resource.penalty;
        }
    }
    // The minimum copies are tested only at a leaf, because an earlier shortfall can still be made
    // up.
    if (leaf(child))
        for (ItemTypeId t = 0; t < instance_.number_of_item_types(); ++t)
            if (child->item_copies[at(t)] < instance_.item_type(t).copies_min)
                child->feasible = false;
    child->id = next_id_++;
    return child;
}

std::vector<BranchingScheme::NodePtr> BranchingScheme::children(const NodePtr& node)
{
    const std::vector<Insertion> candidates = insertions(node);
    std::vector<NodePtr> nodes;
    nodes.reserve(candidates.size());
    for (const Insertion& insertion : candidates)
        nodes.push_back(child(node, insertion));
    return nodes;
}

bool BranchingScheme::better(const NodePtr& a, const NodePtr& b) const
{
    if (!leaf(a))
        return false;
    if (!leaf(b))
        return true;
    if (!a->feasible)
        return false;
    if (!b->feasible)
        return true;
    // A tie is not better, so an equal solution does not displace the one already held; outside
    // Knapsack, one feasible leaf does not beat another.
    return instance_.objective() == Objective::Knapsack && a->value > b->value;
}

// Tells whether a can be dropped once b is known. With profits and penalties that are not
// negative, a's value plus the profits of its undecided copies is the most it can reach: 12 + 8
// cannot beat a b of 20.
bool BranchingScheme::bound(const NodePtr& a, const NodePtr& b) const
{
    if (!leaf(b) || !b->feasible)
        return false;
    if (instance_.objective() == Objective::Feasibility)
        return true;
    return b->value >= a->value + remaining_profits_[at(a->depth)];
}

bool BranchingScheme::operator()(const NodePtr& a, const NodePtr& b) const
{
    if (a->depth != b->depth)
        return a->depth > b->depth;
    if (a->value != b->value)
        return a->value > b->value;
    // Ids are unique within a scheme, so two distinct nodes do not compare as equivalent.
    return a->id < b->id;
}

std::vector<Candidate> BranchingScheme::selection(const NodePtr& node) const
{
    std::vector<Candidate> selected;
    for (const Node* n = node.get(); n != nullptr; n = n->parent.get())
        if (n->placed)
            selected.push_back(units_.candidates[at(n->option_id)]);
    return {selected.rbegin(), selected.rend()};
}

}  // namespace packing::rectangle::onedimensional_contiguity
