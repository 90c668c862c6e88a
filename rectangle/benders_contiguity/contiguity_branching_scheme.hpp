#pragma once

#include "rectangle/benders_contiguity/units_and_candidates.hpp"
#include "rectangle/treesearch/branching_scheme.hpp"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace packing::rectangle::onedimensional_contiguity {

// Decides the item copies one after the other: each takes one of its candidates, or, under
// Knapsack, is left out. A candidate is offered while its units keep within the bin height,
// its cuts within their right-hand sides and the non-penalized resources within capacity.
// No node key: the search keeps no dominance history.
class BranchingScheme {
public:
    struct Node {
        std::int64_t id = 0;
        std::shared_ptr<const Node> parent;
        std::int64_t decision = 0;  // index of the decided copy in the decision list
        bool placed = false;
        CandidateId option_id = 0;
        std::int32_t depth = 0;
        std::vector<ItemCount> item_copies;     // per item type
        std::vector<Length> position_loads;     // per unit
        double value = 0;                       // profit (Knapsack) less penalties
        std::vector<double> resource_loads;     // per resource of bin type 0
        std::vector<std::int32_t> counters;     // per cut: selected candidates in it
        bool feasible = true;
    };
    using NodePtr = std::shared_ptr<const Node>;

    struct Insertion {
        std::int64_t decision = 0;
        bool placed = false;
        CandidateId option_id = 0;
    };

    // The instance and the cuts outlive the scheme.
    BranchingScheme(const Instance& instance, const std::vector<NoGoodCut>& cuts);

    NodePtr root();
    const std::vector<Insertion>& insertions(const NodePtr& node);
    NodePtr child(const NodePtr& node, const Insertion& insertion);
    std::vector<NodePtr> children(const NodePtr& node);

    bool leaf(const NodePtr& node) const { return node->depth == number_of_decisions(); }
    bool better(const NodePtr& a, const NodePtr& b) const;
    bool bound(const NodePtr& a, const NodePtr& b) const;
    // Queue order: deeper first, then the higher value, then the older node.
    bool operator()(const NodePtr& a, const NodePtr& b) const;
    double node_value(const NodePtr& node) const { return node->value; }

    const UnitsAndCandidates& units() const { return units_; }
    std::int32_t number_of_decisions() const { return static_cast<std::int32_t>(decisions_.size()); }
    // The candidates selected on the path from the root to the node, in path order.
    std::vector<Candidate> selection(const NodePtr& node) const;

private:
    const Instance& instance_;
    const std::vector<NoGoodCut>& cuts_;
    Length height_;
    UnitsAndCandidates units_;
    std::vector<std::pair<ItemTypeId, ItemCount>> decisions_;
    std::vector<std::vector<std::int64_t>> candidate_cuts_;
    std::vector<double> remaining_profits_;
    std::vector<Insertion> insertions_;
    std::int64_t next_id_ = 0;
};

static_assert(treesearch::BranchingScheme<BranchingScheme>);

}  // namespace packing::rectangle::onedimensional_contiguity
