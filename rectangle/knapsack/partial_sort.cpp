/*
 * Finds the break item without sorting all items, then sorts outward from it as far as callers
 * ask. The PartialSort constructor partitions the positions into a window, at first the break item
 * alone, and unsorted intervals on both sides, kept as stacks with the nearest interval at the
 * back. bound_item_left and bound_item_right open intervals when a position outside the window is
 * requested, drop items that cannot improve on the lower bound and sort the rest into the window.
 * move_item relocates one item while keeping the intervals consistent. FullSort reaches the same
 * kind of break solution by sorting everything.
 */
#include "rectangle/knapsack/partial_sort.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>

namespace knapsack {
namespace {

// Exact: the instance limits keep every profit-weight product within 64 bits.
bool more_efficient(const Instance& instance, ItemId a, ItemId b)
{
    const Item& item_a = instance.item(a);
    const Item& item_b = instance.item(b);
    // Profit 3 at weight 2 against profit 4 at weight 3 compares 9 with 8, so the first wins.
    // Equal ratios give false both ways, as std::sort requires of its comparison.
    return item_a.profit * item_b.weight > item_b.profit * item_a.weight;
}

}  // namespace

std::string current_profit_message(Profit profit, ItemId item_id, double efficiency)
{
    return "current_profit: " + std::to_string(profit) + "; item_id: " + std::to_string(item_id)
           + "; efficiency: " + std::to_string(efficiency) + ".";
}

// Fills the free capacity at the item's efficiency. With capacity 10, weight 7, profit 12 and an
// item of profit 5 and weight 4, the bound is 12 + 15 / 4 = 15. For a weight above the capacity
// the added term is negative and truncates toward zero, so the bound errs upward and stays valid.
// An id of -1 means no item is left to exchange, and the profit itself is the bound.
Profit upper_bound_with_item(const Instance& instance, Profit profit, Weight weight, ItemId item_id)
{
    if (item_id == -1)
        return profit;
    const Item& item = instance.item(item_id);
    const Profit bound = profit + ((instance.capacity() - weight) * item.profit) / item.weight;
    if (bound < 0)
        throw std::runtime_error(current_profit_message(profit, item_id, item.efficiency));
    return bound;
}

PartialSort::PartialSort(const Instance& instance)
    : instance_(&instance),
      break_solution_(instance),
      fixed_solution_(instance),
      sorted_items_(static_cast<std::size_t>(instance.number_of_items()))
{
    // Only the float-profit builder lets a negative capacity through, and only without items.
    if (instance.capacity() < 0)
        throw std::invalid_argument("The knapsack capacity must be positive.");
    std::iota(sorted_items_.begin(), sorted_items_.end(), ItemId{0});
    // A break item exists only if the items do not all fit; an empty instance is refused here as
    // well.
    if (instance.capacity() >= instance.total_item_weight())
        throw std::invalid_argument("");
    // At least one item exists from here on, so the heaviest weight is not zero and the division
    // is defined.
    if (instance.highest_item_profit() >= std::numeric_limits<Profit>::max() / instance.highest_item_weight())
        throw std::invalid_argument("Too high profits and weights.");
    partition_around_break_item();
    check();
}

void PartialSort::swap_positions(ItemPos a, ItemPos b)
{
    std::swap(sorted_items_[static_cast<std::size_t>(a)], sorted_items_[static_cast<std::size_t>(b)]);
}

void PartialSort::sort_positions(ItemPos first, ItemPos last)
{
    // Both ends are inclusive; first > last is the normal case of an interval from which no item
    // was kept.
    if (first > last)
        return;
    std::sort(sorted_items_.begin() + first, sorted_items_.begin() + last + 1,
              [this](ItemId a, ItemId b) { return more_efficient(*instance_, a, b); });
}

// Keeps two facts true: `room` is the capacity left once all items before f are packed, and the
// items up to l no longer fit together, so the break item lies in [f, l]. For weights 3, 4, 5, 6
// in falling efficiency and capacity 10, the first two fit with 3 units free and the third is the
// break item.
void PartialSort::partition_around_break_item()
{
    const Instance& instance = *instance_;
    ItemPos f = 0;
    ItemPos l = instance.number_of_items() - 1;
    Weight room = instance.capacity();
    const auto weight_of = [this](ItemPos first, ItemPos last) {
        Weight weight = 0;
        for (ItemPos pos = first; pos <= last; ++pos)
            weight += item_at(pos).weight;
        return weight;
    };
    // Quickselect with a three-way partition: [f, j) more efficient than the pivot, [j, k] as
    // efficient, (k, l] less efficient. The side that holds the break item is partitioned again.
    while (f < l) {
        // The offset stays within (f, l] for f < l, so the pivot comes from near the middle and
        // waits at l during the scan.
        swap_positions(f + (l - f) / 2 + 1, l);
        const ItemId pivot = item_id(l);
        ItemPos i = f;
        ItemPos j = f;
        ItemPos k = l;
        while (i <= k) {
            const ItemId x = item_id(i);
            if (more_efficient(instance, x, pivot)) {
                swap_positions(i, j);
                ++i;
                ++j;
            } else if (more_efficient(instance, pivot, x)) {
                // The item swapped in from k has not been compared yet, so i stays where it is.
                swap_positions(i, k);
                --k;
            } else {
                ++i;
            }
        }
        const Weight more_efficient_weight = weight_of(f, j - 1);
        // The break item is among the more efficient items. The other two groups go to the right
        // stack, the less efficient one first, so that the nearest interval ends up at the back.
        if (more_efficient_weight > room) {
            if (k + 1 <= l)
                right_intervals_.push_back({k + 1, l});
            right_intervals_.push_back({j, k});
            l = j - 1;
            continue;
        }
        const Weight with_equal_weight = more_efficient_weight + weight_of(j, k);
        // The break item is in the group equal to the pivot; the order within that group does not
        // matter, so no further partition is needed.
        if (with_equal_weight > room)
            break;
        // Both groups fit entirely. Some item remains after k, because the items up to l do not
        // all fit, so f never passes l.
        room -= with_equal_weight;
        if (f <= j - 1)
            left_intervals_.push_back({f, j - 1});
        left_intervals_.push_back({j, k});
        f = k + 1;
    }

    // The partition has put the items in an order where this scan stops at the first item that
    // does not fit, even if a lighter one further on would.
    for (ItemPos pos = 0; pos < instance.number_of_items(); ++pos) {
        if (break_solution_.weight() + item_at(pos).weight <= instance.capacity()) {
            break_solution_.add(item_id(pos));
        } else {
            break_item_pos_ = pos;
            break_item_id_ = item_id(pos);
            break;
        }
    }
    // What is left of the last range on each side becomes the interval nearest to the window,
    // hence pushed last.
    if (f <= break_item_pos_ - 1)
        left_intervals_.push_back({f, break_item_pos_ - 1});
    if (break_item_pos_ + 1 <= l)
        right_intervals_.push_back({break_item_pos_ + 1, l});
    first_sorted_item_pos_ = last_sorted_item_pos_ = break_item_pos_;
    first_paired_item_pos_ = last_paired_item_pos_ = break_item_pos_;
}

ItemId PartialSort::least_efficient(const Interval& interval) const
{
    ItemId least = item_id(interval.first);
    for (ItemPos pos = interval.first + 1; pos <= interval.last; ++pos)
        if (more_efficient(*instance_, least, item_id(pos)))
            least = item_id(pos);
    return least;
}

ItemId PartialSort::most_efficient(const Interval& interval) const
{
    ItemId most = item_id(interval.first);
    for (ItemPos pos = interval.first + 1; pos <= interval.last; ++pos)
        if (more_efficient(*instance_, item_id(pos), most))
            most = item_id(pos);
    return most;
}

// Gives the item whose efficiency bounds the states once the window reaches `pos` on the left, or
// -1 when no candidate is left there. One call may open several intervals, since an interval whose
// items are all dropped does not widen the window.
ItemId PartialSort::bound_item_left(ItemPos pos, Profit lower_bound)
{
    const Instance& instance = *instance_;
    const Item& break_item = instance.item(break_item_id_);
    while (pos < first_sorted_item_pos_) {
        if (left_intervals_.empty())
            return -1;
        const Interval interval = left_intervals_.back();
        left_intervals_.pop_back();
        // The bound of the break solution without x, filled up at the break item's efficiency.
        ItemPos i = first_sorted_item_pos_;
        // Kept items are packed against the window from i downward. The positions between p and i
        // hold dropped items, so a swap never disturbs an item still to be tested.
        for (ItemPos p = interval.last; p >= interval.first; --p) {
            const ItemId x = item_id(p);
            const Item& item = instance.item(x);
            const Profit profit = break_solution_.profit() - item.profit;
            // With capacity 10, a break solution of weight 7 and profit 17, and a break item of
            // weight 5 and profit 5, leaving out x of weight 4 and profit 8 gives 9 + 7 * 5 / 5 =
            // 16. Against a lower bound of 17, x cannot be left out.
            const Profit bound =
                profit + ((instance.capacity() - (break_solution_.weight() - item.weight)) * break_item.profit)
                             / break_item.weight;
            if (bound < 0)
                throw std::runtime_error(current_profit_message(profit, break_item_id_, break_item.efficiency));
            if (bound > lower_bound) {
                --i;
                swap_positions(p, i);
            } else {
                // Any solution better than the lower bound contains x, so x is recorded as fixed
                // and stays outside the window.
                fixed_solution_.add(x);
            }
        }
        sort_positions(i, first_sorted_item_pos_ - 1);
        first_sorted_item_pos_ = i;
    }
    // Moved items break the efficiency order of the paired range. The break item is no more
    // efficient than anything on its left, so using it there keeps the bound valid.
    return pos >= first_paired_item_pos_ ? break_item_id_ : item_id(pos);
}

// Mirror image of bound_item_left for items to be added. A dropped item is recorded nowhere: it
// simply stays out of the window, because no solution containing it can beat the lower bound.
ItemId PartialSort::bound_item_right(ItemPos pos, Profit lower_bound)
{
    const Instance& instance = *instance_;
    const Item& break_item = instance.item(break_item_id_);
    const Weight capacity = instance.capacity();
    while (pos > last_sorted_item_pos_ && !right_intervals_.empty()) {
        const Interval interval = right_intervals_.back();
        right_intervals_.pop_back();
        // The bound of the break solution with the break item and x, the excess removed at the
        // break item's efficiency (rounded up).
        ItemPos i = last_sorted_item_pos_;
        for (ItemPos p = interval.first; p <= interval.last; ++p) {
            const Item& item = instance.item(item_id(p));
            // The last numerator before the + 1 is negative, and (n + 1) / w - 1 rounds n / w down
            // where plain division would truncate toward zero. With the numbers 10, 7, 17 and 5, 5
            // used on the left, an item of weight 6 and profit 3 gives 17 - 1 + 3 + 5 + (-39) / 5
            // = 17.
            const Profit bound =
                break_solution_.profit() - 1 + item.profit + break_item.profit
                + ((capacity - break_solution_.weight() - break_item.weight - item.weight) * break_item.profit + 1)
                      / break_item.weight;
            if (bound < 0)
                throw std::runtime_error("");
            if (bound > lower_bound) {
                ++i;
                swap_positions(p, i);
            }
        }
        sort_positions(last_sorted_item_pos_ + 1, i);
        last_sorted_item_pos_ = i;
    }
    if (pos > last_sorted_item_pos_)
        return -1;
    return pos <= last_paired_item_pos_ ? break_item_id_ : item_id(pos);
}

// Takes an item from anywhere on one side and inserts it at a window position on the same side.
// The break item cannot be moved, and the order of the other window items is preserved.
void PartialSort::move_item(ItemPos item_pos, ItemPos new_item_pos)
{
    if (item_pos < 0)
        throw std::invalid_argument("item_pos < 0.");
    if (item_pos >= instance_->number_of_items())
        throw std::invalid_argument("item_pos >= instance().number_of_items().");
    const bool left = item_pos < break_item_pos_;
    const bool same_side = left ? new_item_pos < break_item_pos_
                                : item_pos > break_item_pos_ && new_item_pos > break_item_pos_;
    if (!same_side)
        throw std::invalid_argument("");
    if (new_item_pos < first_sorted_item_pos_)
        throw std::invalid_argument("new_item_pos < first_sorted_item_pos_");
    if (new_item_pos > last_sorted_item_pos_)
        throw std::invalid_argument("new_item_pos > last_sorted_item_pos_");

    const ItemId moved = item_id(item_pos);
    const auto put = [this](ItemPos pos, ItemId item) { sorted_items_[static_cast<std::size_t>(pos)] = item; };
    const auto is_empty = [](const Interval& interval) { return interval.first > interval.last; };
    ItemPos hole = item_pos;
    if (left) {
        // An item taken out of the intervals leaves a hole that travels to the window: each
        // interval from the hole's on hands its last item down and shifts one position left.
        if (!left_intervals_.empty() && item_pos <= left_intervals_.back().last) {
            // With intervals [0, 2] and [3, 5], a window from 6 and the item at 1 taken out, item
            // 2 fills position 1, item 5 fills position 2, the intervals become [0, 1] and [2, 4],
            // and the hole arrives at 5. One move per interval is enough because their contents
            // are unsorted.
            for (std::size_t index = 0; index < left_intervals_.size(); ++index) {
                Interval& interval = left_intervals_[index];
                if (interval.last < hole)
                    continue;
                put(hole, item_id(interval.last));
                hole = interval.last;
                --interval.last;
                if (index + 1 < left_intervals_.size())
                    --left_intervals_[index + 1].first;
            }
            // An interval of one item is empty after giving it away; least_efficient and the stack
            // logic expect intervals with at least one item.
            std::erase_if(left_intervals_, is_empty);
            --first_sorted_item_pos_;
            // Dropped items may lie between the last interval and the window; the one beside the
            // window then fills the hole.
            if (hole < first_sorted_item_pos_) {
                put(hole, item_id(first_sorted_item_pos_));
                hole = first_sorted_item_pos_;
            }
        }
        // This covers the moved item when the new position is the one just outside the old paired
        // range.
        --first_paired_item_pos_;
    } else {
        if (!right_intervals_.empty() && item_pos >= right_intervals_.back().first) {
            for (std::size_t index = 0; index < right_intervals_.size(); ++index) {
                Interval& interval = right_intervals_[index];
                if (interval.first > hole)
                    continue;
                put(hole, item_id(interval.first));
                hole = interval.first;
                ++interval.first;
                if (index + 1 < right_intervals_.size())
                    ++right_intervals_[index + 1].last;
            }
            std::erase_if(right_intervals_, is_empty);
            ++last_sorted_item_pos_;
            if (hole > last_sorted_item_pos_) {
                put(hole, item_id(last_sorted_item_pos_));
                hole = last_sorted_item_pos_;
            }
        }
        ++last_paired_item_pos_;
    }
    // At most one of these two loops runs; it shifts the items between the hole and the target by
    // one position.
    for (; hole < new_item_pos; ++hole)
        put(hole, item_id(hole + 1));
    for (; hole > new_item_pos; --hole)
        put(hole, item_id(hole - 1));
    put(new_item_pos, moved);
}

// Verifies the break item, the efficiency order around it and the interval stacks, and throws with
// the formatted state if something fails. It scans all positions and the intervals, so it costs
// linear time.
void PartialSort::check() const
{
    const Instance& instance = *instance_;
    const ItemPos n = instance.number_of_items();
    bool valid = break_item_id_ >= 0 && break_item_id_ < n;
    if (valid) {
        const Weight capacity = instance.capacity();
        valid = break_solution_.weight() <= capacity
                && capacity < break_solution_.weight() + instance.item(break_item_id_).weight;
        for (ItemPos pos = 0; pos < n && valid; ++pos) {
            if (pos < break_item_pos_)
                valid = !more_efficient(instance, break_item_id_, item_id(pos));
            else if (pos > break_item_pos_)
                valid = !more_efficient(instance, item_id(pos), break_item_id_);
        }
    }
    const auto is_empty = [](const Interval& interval) { return interval.first > interval.last; };
    if (valid && !left_intervals_.empty()) {
        // A gap before the window is allowed, since dropped items stay there; between neighbouring
        // intervals no gap is.
        valid = left_intervals_.back().last <= first_sorted_item_pos_ - 1;
        for (std::size_t index = 0; index < left_intervals_.size() && valid; ++index) {
            valid = !is_empty(left_intervals_[index]);
            if (valid && index > 0) {
                const Interval& before = left_intervals_[index - 1];
                valid = left_intervals_[index].first == before.last + 1
                        && !more_efficient(instance, most_efficient(left_intervals_[index]), least_efficient(before));
            }
        }
    }
    if (valid && !right_intervals_.empty()) {
        valid = right_intervals_.back().first >= last_sorted_item_pos_ + 1;
        for (std::size_t index = 0; index < right_intervals_.size() && valid; ++index) {
            valid = !is_empty(right_intervals_[index]);
            if (valid && index > 0) {
                const Interval& before = right_intervals_[index - 1];
                valid = right_intervals_[index].last == before.first - 1
                        && !more_efficient(instance, most_efficient(before), least_efficient(right_intervals_[index]));
            }
        }
    }
    if (!valid) {
        std::ostringstream text;
        format(text);
        throw std::runtime_error(text.str());
    }
}

std::ostream& PartialSort::format(std::ostream& os) const
{
    const auto print_intervals = [this, &os](const std::vector<Interval>& intervals) {
        for (const Interval& interval : intervals) {
            os << " [" << interval.first << ", " << interval.last << "]";
            // `check` prints broken states through this method, so empty intervals and an invalid
            // break item id must not be looked up.
            if (interval.first <= interval.last)
                os << " efficiencies [" << instance_->item(least_efficient(interval)).efficiency << ", "
                   << instance_->item(most_efficient(interval)).efficiency << "]";
            os << std::endl;
        }
    };
    os << "Intervals left:" << std::endl;
    print_intervals(left_intervals_);
    os << "Intervals right:" << std::endl;
    print_intervals(right_intervals_);
    os << "Break item" << std::endl << "* position: " << break_item_pos_ << std::endl << "* id: " << break_item_id_
       << std::endl << "* efficiency: ";
    if (break_item_id_ >= 0 && break_item_id_ < instance_->number_of_items())
        os << instance_->item(break_item_id_).efficiency;
    return os << std::endl;
}

// Sorts everything by falling efficiency and packs items until the first that does not fit. If all
// items fit, the loop runs to its end and the break item id keeps its initial value.
FullSort::FullSort(const Instance& instance)
    : sorted_items_(static_cast<std::size_t>(instance.number_of_items())), break_solution_(instance)
{
    std::iota(sorted_items_.begin(), sorted_items_.end(), ItemId{0});
    std::sort(sorted_items_.begin(), sorted_items_.end(),
              [&instance](ItemId a, ItemId b) { return more_efficient(instance, a, b); });
    for (const ItemId item_id : sorted_items_) {
        if (break_solution_.weight() + instance.item(item_id).weight > instance.capacity()) {
            break_item_id_ = item_id;
            break;
        }
        break_solution_.add(item_id);
    }
}

}  // namespace knapsack
