#pragma once

#include <concepts>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace treesearch {

// Nodes are shared and never changed once built: queues, histories, solution pools and the
// children (through their parent handle) all hold the same objects.
template <typename BranchingScheme>
using NodePtr = std::shared_ptr<const typename BranchingScheme::Node>;

// What every search asks of a branching scheme's nodes. The scheme object serves one search at
// a time: `root` and the child operations advance its node counter and refill its own buffers.
//
// - root(): a new node with nothing placed, with a fresh id.
// - better(a, b): a is a strictly better solution than b for the instance's objective.
// - bound(a, b): no node below a can be better than b.
// - leaf(node): the node places every item of the instance; leaves are never queued.
// - scheme(a, b): the node order of the queues, a strict weak order ending with the node ids.
// - node_value(node): the value the reports print.
template <typename Scheme>
concept NodeScheme = requires(Scheme& scheme, const Scheme& const_scheme, const NodePtr<Scheme>& node) {
    { node->id } -> std::convertible_to<std::int64_t>;
    { scheme.root() } -> std::convertible_to<NodePtr<Scheme>>;
    { const_scheme.better(node, node) } -> std::convertible_to<bool>;
    { const_scheme.bound(node, node) } -> std::convertible_to<bool>;
    { const_scheme.leaf(node) } -> std::convertible_to<bool>;
    { const_scheme(node, node) } -> std::convertible_to<bool>;
    const_scheme.node_value(node);
};

// Schemes that give all children of a node at once (iterative beam search 2):
// children(node) returns them in the scheme's order, each a new node with a fresh id.
template <typename Scheme>
concept BranchingScheme = NodeScheme<Scheme> && requires(Scheme& scheme, const NodePtr<Scheme>& node) {
    { scheme.children(node) } -> std::convertible_to<std::vector<NodePtr<Scheme>>>;
};

// Schemes that hand out the children of a node one by one (iterative beam search): the node
// keeps its own cursor, so each child comes once however often the node is asked.
// - next_child(node): the next child, or an empty handle once the node has no more;
// - children_exhausted(node): children were drawn and none is left to draw.
template <typename Scheme>
concept NextChildScheme = NodeScheme<Scheme> && requires(Scheme& scheme, const NodePtr<Scheme>& node) {
    { scheme.next_child(node) } -> std::convertible_to<NodePtr<Scheme>>;
    { scheme.children_exhausted(node) } -> std::convertible_to<bool>;
};

// Schemes with a dominance history: nodes of equal key (the hasher gives hash and equality) are
// compared, and a node that another dominates is dropped.
template <typename Scheme>
concept HasNodeDominance = requires(const Scheme& scheme, const NodePtr<Scheme>& node) {
    { scheme.node_hasher()(node) } -> std::convertible_to<std::size_t>;
    { scheme.node_hasher()(node, node) } -> std::convertible_to<bool>;
    { scheme.dominates(node, node) } -> std::convertible_to<bool>;
};

// Schemes that can build their children one at a time, from the list of their candidates, in
// the order of `children`: the search then handles each child before it builds the next, so a
// child that is dropped is freed at once and the memory of a node's children never peaks.
template <typename Scheme>
concept HasChildByCandidate = requires(Scheme& scheme, const NodePtr<Scheme>& node) {
    scheme.insertions(node);
    { scheme.child(node, *std::begin(scheme.insertions(node))) } -> std::convertible_to<NodePtr<Scheme>>;
};

// Schemes that can tell from a node and one of its candidates, without building the child, that
// the child would be pruned against `other` and is no better than it: bound(parent, candidate,
// other). The search counts such a child as generated and skips it, which spares building the
// many children that a tight bound prunes. The answer may err only towards false.
template <typename Scheme>
concept HasCandidateBound = HasChildByCandidate<Scheme>
    && requires(const Scheme& scheme, Scheme& mutable_scheme, const NodePtr<Scheme>& node) {
           { scheme.bound(node, *std::begin(mutable_scheme.insertions(node)), node) } -> std::convertible_to<bool>;
       };

// Schemes that can tell from a node and one of its candidates, without building the child, that
// the child would enter neither the solution pool nor a full queue: dropped(parent, candidate,
// worst, last) is true when the child would be no better than `worst` (the pool's worst node),
// would not be a leaf, and would not go before `last` (the last node of the full queue) in the
// node order. A child always goes after nodes made before it when the order cannot tell them
// apart. The answer may err only towards false.
template <typename Scheme>
concept HasCandidateOrder = HasChildByCandidate<Scheme>
    && requires(const Scheme& scheme, Scheme& mutable_scheme, const NodePtr<Scheme>& node) {
           {
               scheme.dropped(node, *std::begin(mutable_scheme.insertions(node)), node, node)
           } -> std::convertible_to<bool>;
       };

// Schemes with a second bound that prunes more from more work: costly_bound(a, b) is true when
// no node below a can be better than b. The search asks it only of a child that is about to
// enter a queue, after the cheap bound and the queue's capacity test let it through.
template <typename Scheme>
concept HasCostlyBound = requires(Scheme& scheme, const NodePtr<Scheme>& node) {
    { scheme.costly_bound(node, node) } -> std::convertible_to<bool>;
};

// Schemes that can draw their instance and their nodes for the search-tree files.
template <typename Scheme>
concept HasTreeExport = requires(Scheme& scheme, const NodePtr<Scheme>& node) {
    scheme.node_to_json(node);
    scheme.instance_to_json();
};

}  // namespace treesearch
