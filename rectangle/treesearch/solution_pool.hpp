#pragma once

#include "rectangle/treesearch/branching_scheme.hpp"

#include <cstdint>
#include <functional>
#include <iterator>
#include <set>

namespace treesearch {

// The best nodes of a search, best first. Seeded with a root, so it is never empty.
template <NodeScheme Scheme>
class SolutionPool {
public:
    // Best first by the scheme's `better`; nodes it cannot tell apart are ordered by address,
    // so two distinct nodes never collide.
    struct Order {
        const Scheme* scheme;

        bool operator()(const NodePtr<Scheme>& a, const NodePtr<Scheme>& b) const
        {
            if (scheme->better(a, b))
                return true;
            if (scheme->better(b, a))
                return false;
            return std::less<const void*>()(a.get(), b.get());
        }
    };

    // Only the low 32 bits of the size count, read as a signed number.
    SolutionPool(Scheme& scheme, std::int64_t maximum_size)
        : scheme_(&scheme), maximum_size_(static_cast<std::int32_t>(maximum_size)), nodes_(Order{&scheme})
    {
        nodes_.insert(scheme.root());
    }

    // 0: not added; 1: added; 2: added as the new best.
    int add(const NodePtr<Scheme>& node)
    {
        if (size() >= maximum_size_ && !scheme_->better(node, worst()))
            return 0;
        const bool new_best = scheme_->better(node, best());
        if (!nodes_.insert(node).second)
            return 0;
        if (size() > maximum_size_)
            nodes_.erase(std::prev(nodes_.end()));
        return new_best ? 2 : 1;
    }

    const Scheme& scheme() const { return *scheme_; }
    std::int32_t maximum_size() const { return maximum_size_; }
    std::int64_t size() const { return static_cast<std::int64_t>(nodes_.size()); }
    const std::set<NodePtr<Scheme>, Order>& nodes() const { return nodes_; }
    const NodePtr<Scheme>& best() const { return *nodes_.begin(); }
    const NodePtr<Scheme>& worst() const { return *nodes_.rbegin(); }

private:
    const Scheme* scheme_;
    std::int32_t maximum_size_;
    std::set<NodePtr<Scheme>, Order> nodes_;
};

}  // namespace treesearch
