#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <utility>

namespace packing {

// The best solutions found so far, best first, each with the comment of the algorithm that
// found it. Every pool of the engine keeps one solution. It starts with the empty solution of
// the instance, so there is always a best solution to answer.
template <typename Instance, typename Solution>
class SolutionPool {
public:
    using Entry = std::pair<Solution, std::string>;

    // Best first. Between solutions of equal value, the one with fewer copies of the first
    // item type where they differ goes first; equal value and equal copies are one solution.
    // Compares with the solution's objective test, which raises for objectives it lacks.
    struct Order {
        bool operator()(const Entry& a, const Entry& b) const
        {
            if (b.first < a.first)
                return true;
            if (a.first < b.first)
                return false;
            const auto& copies_a = a.first.item_copies();
            const auto& copies_b = b.first.item_copies();
            for (std::size_t position = 0; position < copies_a.size() && position < copies_b.size(); ++position)
                if (copies_a[position] != copies_b[position])
                    return copies_a[position] < copies_b[position];
            return false;
        }
    };

    SolutionPool(const Instance& instance, std::int64_t size)
        : size_(size), best_(Solution(instance), std::string()), worst_(best_)
    {
        solutions_.insert(best_);
    }
    SolutionPool(const SolutionPool&) = default;
    SolutionPool(SolutionPool&&) = default;
    SolutionPool& operator=(const SolutionPool&) = default;
    SolutionPool& operator=(SolutionPool&&) = default;
    virtual ~SolutionPool() = default;

    // 1: the solution is the new best; 0: kept, but not the best; -1: not kept.
    int add(const Solution& solution, const std::string& comment)
    {
        if (static_cast<std::int64_t>(solutions_.size()) >= size_ && !(worst_.first < solution))
            return -1;
        const auto [inserted, is_new] = solutions_.insert(Entry(solution, comment));
        if (!is_new)
            return -1;
        if (static_cast<std::int64_t>(solutions_.size()) > size_) {
            const auto last = std::prev(solutions_.end());
            // Tolerant comparisons can rank the newcomer last after all; then it is not kept.
            const bool dropped_newcomer = last == inserted;
            solutions_.erase(last);
            if (dropped_newcomer)
                return -1;
        }
        best_ = *solutions_.begin();
        worst_ = *std::prev(solutions_.end());
        return inserted == solutions_.begin() ? 1 : 0;
    }

    std::int64_t size() const { return size_; }
    const std::set<Entry, Order>& solutions() const { return solutions_; }
    const Solution& best() const { return best_.first; }
    const std::string& best_comment() const { return best_.second; }
    const Solution& worst() const { return worst_.first; }

private:
    std::int64_t size_;
    std::set<Entry, Order> solutions_;
    Entry best_;
    Entry worst_;
};

}  // namespace packing
