#pragma once

#include "rectangle/treesearch/branching_scheme.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace treesearch::detail {

// The queues of the depth being processed and of the next depth, each an ordered set under the
// scheme's node order (most promising first), with their dominance histories: per key, the
// queued nodes that have that key. Only these two sets and maps exist; they are recycled depth
// after depth and pass after pass. Schemes without dominance keep no history.
template <NodeScheme Scheme>
class BeamQueues {
public:
    struct Order {
        const Scheme* scheme;
        bool operator()(const NodePtr<Scheme>& a, const NodePtr<Scheme>& b) const { return (*scheme)(a, b); }
    };
    using NodeSet = std::set<NodePtr<Scheme>, Order>;

    BeamQueues(const Scheme& scheme, bool global_history)
        : scheme_(scheme), global_history_(global_history), current_(Order{&scheme}), next_(Order{&scheme}),
          current_history_(0, KeyHash{&scheme}, KeyEqual{&scheme}), next_history_(0, KeyHash{&scheme}, KeyEqual{&scheme})
    {
    }

    NodeSet& current() { return current_; }
    NodeSet& next() { return next_; }

    NodePtr<Scheme> take_first()
    {
        return std::move(current_.extract(current_.begin()).value());
    }

    // Queues `node` at the next depth unless a queued node of equal key dominates it; the nodes
    // it dominates leave that depth. False when it was not queued.
    bool add_to_next(const NodePtr<Scheme>& node)
    {
        if constexpr (HasNodeDominance<Scheme>) {
            std::vector<NodePtr<Scheme>>& same_key = next_history().try_emplace(node).first->second;
            for (const NodePtr<Scheme>& member : same_key)
                if (scheme_.dominates(member, node))
                    return false;
            for (std::size_t position = 0; position < same_key.size();) {
                if (scheme_.dominates(node, same_key[position])) {
                    next_.erase(same_key[position]);
                    same_key[position] = std::move(same_key.back());
                    same_key.pop_back();
                } else {
                    ++position;
                }
            }
            same_key.push_back(node);
        }
        next_.insert(node);
        return true;
    }

    // Removes the least promising node of the next depth from its queue and its history.
    void drop_last_of_next()
    {
        NodePtr<Scheme> last = std::move(next_.extract(std::prev(next_.end())).value());
        if constexpr (HasNodeDominance<Scheme>) {
            History& history = next_history();
            const auto entry = history.find(last);
            if (entry == history.end())
                return;
            std::vector<NodePtr<Scheme>>& same_key = entry->second;
            const auto found = std::find(same_key.begin(), same_key.end(), last);
            if (found != same_key.end()) {
                *found = std::move(same_key.back());
                same_key.pop_back();
            }
            if (same_key.empty())
                history.erase(entry);
        }
    }

    // The next depth becomes the current one; the finished depth's queue and history are
    // emptied for reuse two depths further.
    void advance_depth()
    {
        current_.clear();
        std::swap(current_, next_);
        if (!global_history_) {
            current_history_.clear();
            std::swap(current_history_, next_history_);
        }
    }

    // End of a pass: everything is emptied, the global history included.
    void clear()
    {
        current_.clear();
        next_.clear();
        current_history_.clear();
        next_history_.clear();
    }

private:
    struct KeyHash {
        const Scheme* scheme;
        std::size_t operator()(const NodePtr<Scheme>& node) const
        {
            if constexpr (HasNodeDominance<Scheme>)
                return scheme->node_hasher()(node);
            else
                return 0;
        }
    };
    struct KeyEqual {
        const Scheme* scheme;
        bool operator()(const NodePtr<Scheme>& a, const NodePtr<Scheme>& b) const
        {
            if constexpr (HasNodeDominance<Scheme>)
                return scheme->node_hasher()(a, b);
            else
                return a == b;
        }
    };
    using History = std::unordered_map<NodePtr<Scheme>, std::vector<NodePtr<Scheme>>, KeyHash, KeyEqual>;

    // With a global history one map (the current one) serves every depth.
    History& next_history() { return global_history_ ? current_history_ : next_history_; }

    const Scheme& scheme_;
    bool global_history_;
    NodeSet current_;
    NodeSet next_;
    History current_history_;
    History next_history_;
};

}  // namespace treesearch::detail
