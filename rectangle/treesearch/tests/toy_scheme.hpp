#pragma once

#include "rectangle/treesearch/branching_scheme.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace treesearch::testing {

// A small tree given by a function from a node to its children. A leaf is a solution whose
// value counts; larger values are better and go first in the queues.
struct ToyNode {
    std::int64_t id = -1;
    std::shared_ptr<const ToyNode> parent;
    int depth = 0;
    double value = 0;
    int key = 0;
    bool leaf = false;
};

struct ToyChild {
    double value = 0;
    int key = 0;
    bool leaf = false;
};

class ToyScheme {
public:
    using Node = ToyNode;
    using Ptr = std::shared_ptr<const ToyNode>;

    explicit ToyScheme(std::function<std::vector<ToyChild>(const ToyNode&)> expand) : expand_(std::move(expand)) {}

    Ptr root()
    {
        auto node = std::make_shared<ToyNode>();
        node->id = next_id_++;
        return node;
    }

    std::vector<Ptr> children(const Ptr& parent)
    {
        std::vector<Ptr> result;
        for (const ToyChild& child : expand_(*parent))
            result.push_back(return_null_child ? nullptr : make_child(parent, child));
        return result;
    }

    bool better(const Ptr& a, const Ptr& b) const { return a->leaf && (!b->leaf || a->value > b->value); }

    // Prunes, on request, the root and the inner nodes below it of a value below `prune_below`.
    bool bound(const Ptr& a, const Ptr&) const
    {
        return (prune_root && a->depth == 0) || (a->depth > 0 && !a->leaf && a->value < prune_below);
    }

    bool leaf(const Ptr& node) const { return node->leaf; }

    bool operator()(const Ptr& a, const Ptr& b) const
    {
        if (a->value != b->value)
            return a->value > b->value;
        return a->id < b->id;
    }

    double node_value(const Ptr& node) const { return node->value; }

    bool prune_root = false;
    double prune_below = -1e300;
    bool return_null_child = false;
    int built = 0;  // nodes built below the roots

protected:
    Ptr make_child(const Ptr& parent, const ToyChild& child)
    {
        ++built;
        auto node = std::make_shared<ToyNode>();
        node->id = next_id_++;
        node->parent = parent;
        node->depth = parent->depth + 1;
        node->value = child.value;
        node->key = child.key;
        node->leaf = child.leaf;
        return node;
    }

    std::function<std::vector<ToyChild>(const ToyNode&)> expand_;

private:
    std::int64_t next_id_ = 0;
};

// The same tree with a dominance history (nodes of equal key: the larger value dominates) and
// a drawing export.
class KeyedToyScheme : public ToyScheme {
public:
    using ToyScheme::ToyScheme;

    struct NodeHasher {
        std::size_t operator()(const Ptr& node) const { return static_cast<std::size_t>(node->key); }
        bool operator()(const Ptr& a, const Ptr& b) const { return a->key == b->key; }
    };

    NodeHasher node_hasher() const { return {}; }
    bool dominates(const Ptr& a, const Ptr& b) const { return a->value >= b->value; }

    nlohmann::json node_to_json(const Ptr& node) { return {{"Value", node->value}}; }
    nlohmann::json instance_to_json() { return "toy"; }
};

// The same tree built one candidate at a time, whose candidate bound tells the pruned inner
// nodes apart before they are built.
class CandidateToyScheme : public KeyedToyScheme {
public:
    using KeyedToyScheme::KeyedToyScheme;

    const std::vector<ToyChild>& insertions(const Ptr& parent)
    {
        candidates_ = expand_(*parent);
        return candidates_;
    }
    Ptr child(const Ptr& parent, const ToyChild& candidate) { return make_child(parent, candidate); }

    using KeyedToyScheme::bound;
    bool bound(const Ptr&, const ToyChild& candidate, const Ptr&) const
    {
        return !candidate.leaf && candidate.value < prune_below;
    }

private:
    std::vector<ToyChild> candidates_;
};

// The same tree with a second bound that prunes inner nodes below `costly_prune_below` and
// counts how often the search asks it.
class CostlyToyScheme : public KeyedToyScheme {
public:
    using KeyedToyScheme::KeyedToyScheme;

    bool costly_bound(const Ptr& a, const Ptr&)
    {
        ++costly_calls;
        return a->value < costly_prune_below;
    }

    double costly_prune_below = -1e300;
    int costly_calls = 0;
};

static_assert(BranchingScheme<ToyScheme>);
static_assert(!HasNodeDominance<ToyScheme>);
static_assert(HasNodeDominance<KeyedToyScheme>);
static_assert(HasTreeExport<KeyedToyScheme>);
static_assert(!HasCandidateBound<KeyedToyScheme>);
static_assert(HasCandidateBound<CandidateToyScheme>);
static_assert(!HasCostlyBound<KeyedToyScheme>);
static_assert(HasCostlyBound<CostlyToyScheme>);

}  // namespace treesearch::testing
