/*
 * Decides whether items with fixed x-intervals can be stacked within a height, by a backtracking
 * skyline search on a problem that is made smaller first. check_contiguity_selection wraps each
 * item in its own group, fuses groups leftwards and then rightwards, stretches them, squeezes the
 * units and searches; an item's y is then its group's y plus its offset. The merges call
 * place_groups on small boxes, so one search serves both the reduction and the final answer.
 * Inside that search, status 1 sends a level on to its next choice, while 0 and 2 end it at once.
 */
#include "rectangle/benders_contiguity/contiguity_check.hpp"

#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace packing::rectangle::onedimensional_contiguity {
namespace {

Length end_of(const ItemGroup& group) { return group.position + group.length; }

// The skyline search. The profile is changed in place and restored on the way back.
class GroupPlacement {
public:
    // Keeps references to the groups and the timer, which must outlive the search. profile_[u] is
    // the height below which unit u is either filled or given up, so nothing is placed under it
    // later.
    GroupPlacement(Length width, Length height, const std::vector<ItemGroup>& groups, const opttools::Timer& timer)
        : width_(width), height_(height), groups_(groups), timer_(timer), profile_(at(width), 0),
          placed_(groups.size(), false), y_(groups.size(), 0)
    {
    }

    std::int32_t run() { return place(static_cast<std::int64_t>(groups_.size())); }
    const std::vector<Length>& y() const { return y_; }

private:
    bool same_shape(const ItemGroup& a, const ItemGroup& b) const
    {
        return a.length == b.length && a.height == b.height && a.position == b.position;
    }

    // Some unit would overflow even if the unplaced groups were stacked on it.
    bool overflows() const
    {
        // Height given up below the profile counts as used. With height 10, a profile of 6 and
        // unplaced groups of 3 and 2 over the same unit, 11 > 10 ends the branch. Passing this
        // test does not prove that a packing exists.
        std::vector<Length> load = profile_;
        for (std::size_t g = 0; g < groups_.size(); ++g)
            if (!placed_[g])
                for (Length u = groups_[g].position; u < end_of(groups_[g]); ++u)
                    load[at(u)] += groups_[g].height;
        return std::any_of(load.begin(), load.end(), [this](Length value) { return value > height_; });
    }

    void set_units(Length from, Length to, Length value)
    {
        for (Length u = from; u < to; ++u)
            profile_[at(u)] = value;
    }

    // Takes one step, either placing a group in the lowest run or closing that run, and recurses.
    // On status 1 the profile and placed_ are back as they were on entry; on 0 and 2 they are left
    // as they stand, and y_ is meaningful only after 0.
    std::int32_t place(std::int64_t remaining)
    {
        if (timer_.needs_to_end())
            return 2;
        if (remaining == 0)
            return 0;

        // min_element gives the leftmost minimum, so the run from s to e is bounded on each side
        // by a strictly higher unit or by the bin's wall, which counts as height_.
        const auto lowest = std::min_element(profile_.begin(), profile_.end());
        const Length d = *lowest;
        const auto s = static_cast<Length>(lowest - profile_.begin());
        Length e = s;
        while (e + 1 < width_ && profile_[at(e + 1)] == d)
            ++e;
        const Length left = s == 0 ? height_ : profile_[at(s - 1)];
        const Length right = e == width_ - 1 ? height_ : profile_[at(e + 1)];

        if (overflows())
            return 1;

        std::vector<std::size_t> candidates;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            const ItemGroup& group = groups_[g];
            // A group must lie wholly within the run. One that sticks out would rest on a higher
            // neighbour, so its turn comes only after the run has risen to that level.
            if (!placed_[g] && group.position >= s && end_of(group) - 1 <= e && d + group.height <= height_)
                candidates.push_back(g);
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [this](std::size_t a, std::size_t b) { return groups_[a].position < groups_[b].position; });

        // A group that spans the run exactly and does not rise above its neighbours fills it
        // as well as anything can.
        const auto fit = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t g) {
            // For a run over units 2 to 4 at height 3 with neighbours at 7 and 9, a group at 2
            // with length 3 and height 4 qualifies, since its top of 7 does not pass the lower
            // neighbour.
            const ItemGroup& group = groups_[g];
            return group.position == s && group.length == e - s + 1 && d + group.height <= std::min(left, right);
        });
        const bool perfect_fit = fit != candidates.end();
        if (perfect_fit)
            candidates = {*fit};

        for (const std::size_t g : candidates) {
            if (skipped(g, s, d, left))
                continue;
            const ItemGroup& group = groups_[g];
            // The gap between s and g is given up, as far as g's top or the left neighbour,
            // whichever is lower. This agrees with skipped, which drops g while an unplaced group
            // would still fit in that gap: such a group has to be placed before g.
            set_units(s, group.position, std::min(d + group.height, left));
            set_units(group.position, end_of(group), d + group.height);
            placed_[g] = true;
            y_[g] = d;
            const std::int32_t status = place(remaining - 1);
            if (status != 1)
                return status;
            // The deeper calls have undone their own changes, so resetting the run alone restores
            // the profile. y_[g] keeps its old value, which does not matter because skipped reads
            // y_ only for placed groups.
            placed_[g] = false;
            set_units(s, e + 1, d);
        }
        if (perfect_fit)
            return 1;

        // Nothing more goes into the run: close it up to its lower neighbour.
        const Length v = std::min(left, right);
        // Holds only when the run spans the whole width and already stands at height_. Otherwise
        // closing raises the run strictly, which keeps the recursion finite: a run at 2 between 5
        // and 8 rises to 5 and joins its left neighbour.
        if (d >= v)
            return 1;
        set_units(s, e + 1, v);
        const std::int32_t status = place(remaining);
        if (status == 1)
            set_units(s, e + 1, d);
        return status;
    }

    // Symmetric choices: an identical unplaced group comes first, an identical placed group
    // already sits at this height, or a group that would fit left of g is left out for g.
    bool skipped(std::size_t g, Length s, Length d, Length left) const
    {
        const ItemGroup& group = groups_[g];
        for (std::size_t m = 0; m < groups_.size(); ++m) {
            if (m == g)
                continue;
            const ItemGroup& other = groups_[m];
            if (!placed_[m] && m < g && same_shape(other, group))
                return true;
            // Here m stands directly under g's place, since its top equals d. With identical
            // groups 1 and 3, putting 1 on top of 3 is dropped, because 3 on top of 1 gives the
            // same picture.
            if (placed_[m] && m > g && same_shape(other, group) && y_[m] + other.height == d)
                return true;
            // The bound left - d matters as well as g's height: a group rising above the left
            // neighbour would not fit in the part that placing g gives up.
            if (!placed_[m] && group.position > s && other.position >= s && end_of(other) <= group.position
                && other.height <= std::min(group.height, left - d))
                return true;
        }
        return false;
    }

    Length width_;
    Length height_;
    const std::vector<ItemGroup>& groups_;
    const opttools::Timer& timer_;
    std::vector<Length> profile_;
    std::vector<bool> placed_;
    std::vector<Length> y_;
};

// Interrupted is kept apart from NotMerged because it stops all further merging, while NotMerged
// only moves on to the next group.
enum class MergeResult { Merged, NotMerged, Interrupted };

// Replaces the groups `block` and `group` by `merged`: the larger indices leave first.
void replace_groups(std::vector<ItemGroup>& groups, std::vector<std::size_t> removed, ItemGroup merged)
{
    // Erasing from the back keeps the other indices valid: erasing 2 before 5 would move the group
    // at 5 to 4.
    std::sort(removed.begin(), removed.end(), std::greater<>());
    for (const std::size_t index : removed)
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(index));
    groups.push_back(std::move(merged));
}

// Places the groups `block` (positions moved by -shift) in a box of the given size; status
// and, with status 0, the y of each.
ContiguityCheckResult place_block(const std::vector<ItemGroup>& groups, const std::vector<std::size_t>& block,
                                  Length shift, Length width, Length height, const opttools::Timer& timer)
{
    // With shift 3, a group at unit 5 stands at unit 2 of the box. The y values returned follow
    // the order of block, not that of groups.
    std::vector<ItemGroup> shifted;
    for (const std::size_t index : block) {
        ItemGroup copy = groups[index];
        copy.position -= shift;
        shifted.push_back(std::move(copy));
    }
    return place_groups(width, height, shifted, timer);
}

void append_items(ItemGroup& merged, const ItemGroup& group, Length base)
{
    for (std::size_t j = 0; j < group.item_ids.size(); ++j) {
        merged.item_ids.push_back(group.item_ids[j]);
        // Offsets add up through nested blocks: an item at offset 2 in a block placed at y 3 gets
        // offset 5 in the merged one.
        merged.offsets.push_back(base + group.offsets[j]);
    }
}

// Stacks groups that lie wholly left of group g, between a cut p and g's start, under g's
// height: when they fit there, g and they become one block without losing any packing.
MergeResult merge_left(std::vector<ItemGroup>& groups, std::size_t g, const opttools::Timer& timer)
{
    // In any packing, whatever stands beside g between p and g's start lies wholly left of g, and
    // since no such group straddles p, it belongs to the block. A block that fits in that strip
    // can therefore move there without disturbing the rest. This reference dies when
    // replace_groups changes the vector, so the merged group is built before that call.
    const ItemGroup& group = groups[g];
    if (group.position == 0)
        return MergeResult::NotMerged;
    std::vector<std::size_t> before;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (i != g && end_of(groups[i]) <= group.position)
            before.push_back(i);
    if (before.empty())
        return MergeResult::NotMerged;
    std::vector<Length> cuts = {0};
    for (const std::size_t i : before)
        cuts.push_back(end_of(groups[i]));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // Ascending cuts try the widest block first: with cuts 0 and 3 and g starting at 5, the box is
    // 5 units wide, then 2.
    for (const Length p : cuts) {
        if (std::any_of(before.begin(), before.end(),
                        [&](std::size_t i) { return groups[i].position < p && end_of(groups[i]) > p; }))
            continue;
        std::vector<std::size_t> block;
        for (const std::size_t i : before)
            if (groups[i].position >= p)
                block.push_back(i);
        // A group taller than g cannot fit under g's height, so the costly search is spared.
        if (block.empty()
            || std::any_of(block.begin(), block.end(), [&](std::size_t i) { return groups[i].height > group.height; }))
            continue;
        const ContiguityCheckResult placed = place_block(groups, block, p, group.position - p, group.height, timer);
        if (placed.status == 2)
            return MergeResult::Interrupted;
        if (placed.status == 1)
            continue;
        ItemGroup merged{p, end_of(group) - p, group.height, {}, {}};
        for (std::size_t b = 0; b < block.size(); ++b)
            append_items(merged, groups[block[b]], placed.y[b]);
        // g has the full height of the merged block and so sits at its bottom, with base 0.
        append_items(merged, group, 0);
        block.push_back(g);
        replace_groups(groups, block, std::move(merged));
        return MergeResult::Merged;
    }
    return MergeResult::NotMerged;
}

// The mirror image of merge_left: groups wholly right of g, up to a cut p.
MergeResult merge_right(std::vector<ItemGroup>& groups, std::size_t g, Length width, const opttools::Timer& timer)
{
    const ItemGroup& group = groups[g];
    const Length group_end = end_of(group);
    if (group_end == width)
        return MergeResult::NotMerged;
    std::vector<std::size_t> after;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (i != g && groups[i].position >= group_end)
            after.push_back(i);
    if (after.empty())
        return MergeResult::NotMerged;
    std::vector<Length> cuts = {width};
    for (const std::size_t i : after)
        cuts.push_back(groups[i].position);
    // The box runs from g's end to p, so here it is the descending order that tries the widest
    // block first.
    std::sort(cuts.begin(), cuts.end(), std::greater<>());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    for (const Length p : cuts) {
        if (std::any_of(after.begin(), after.end(),
                        [&](std::size_t i) { return groups[i].position < p && end_of(groups[i]) > p; }))
            continue;
        std::vector<std::size_t> block;
        for (const std::size_t i : after)
            if (end_of(groups[i]) <= p)
                block.push_back(i);
        if (block.empty()
            || std::any_of(block.begin(), block.end(), [&](std::size_t i) { return groups[i].height > group.height; }))
            continue;
        const ContiguityCheckResult placed = place_block(groups, block, group_end, p - group_end, group.height, timer);
        if (placed.status == 2)
            return MergeResult::Interrupted;
        if (placed.status == 1)
            continue;
        ItemGroup merged{group.position, p - group.position, group.height, {}, {}};
        append_items(merged, group, 0);
        for (std::size_t b = 0; b < block.size(); ++b)
            append_items(merged, groups[block[b]], placed.y[b]);
        block.push_back(g);
        replace_groups(groups, block, std::move(merged));
        return MergeResult::Merged;
    }
    return MergeResult::NotMerged;
}

// Repeats passes of one merge direction until a pass merges nothing; false when interrupted.
template <typename Merge>
bool merge_passes(std::vector<ItemGroup>& groups, bool larger_positions_first, Merge merge,
                  const opttools::Timer& timer)
{
    // The loop ends because each merge replaces at least two groups by one.
    for (;;) {
        if (timer.needs_to_end())
            return false;
        std::vector<std::size_t> order(groups.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return larger_positions_first ? groups[a].position > groups[b].position
                                          : groups[a].position < groups[b].position;
        });
        bool merged = false;
        for (const std::size_t g : order) {
            const MergeResult result = merge(groups, g);
            if (result == MergeResult::Interrupted)
                return false;
            // The indices in order no longer match once groups has changed, so the pass starts
            // afresh after a single merge.
            if (result == MergeResult::Merged) {
                merged = true;
                break;
            }
        }
        if (!merged)
            return true;
    }
}

// Every group takes all the room it can slide in: up to the nearest group wholly on each side.
void widen_groups(std::vector<ItemGroup>& groups, Length width)
{
    // Shorter groups go first, and the changes are made in place, so later groups see the widened
    // ones and get only the room that is left.
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::make_pair(groups[a].length, groups[a].height) < std::make_pair(groups[b].length, groups[b].height);
    });
    for (const std::size_t g : order) {
        Length next_start = width;
        Length previous_end = 0;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (i == g)
                continue;
            if (groups[i].position >= end_of(groups[g]) && groups[i].position < width)
                next_start = std::min(next_start, groups[i].position);
            if (end_of(groups[i]) <= groups[g].position)
                previous_end = std::max(previous_end, end_of(groups[i]));
        }
        // A group at 4 with length 2, between groups that end at 2 and start at 9, moves to 2 with
        // length 7. Groups that did not overlap it still do not, as they start at next_start or
        // later or end at previous_end or earlier, so a valid packing stays valid.
        groups[g].position = previous_end;
        groups[g].length = next_start - previous_end;
    }
}

// Keeps only the distinct group starts as units; returns the new width.
Length compress_units(std::vector<ItemGroup>& groups)
{
    // Between two starts groups can only end, so the first unit of each stretch is covered by
    // every group found further along it, and testing that unit is enough. The 0 makes sure that
    // unit 0 exists even if no group starts there.
    std::vector<Length> starts = {0};
    for (const ItemGroup& group : groups)
        starts.push_back(group.position);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (ItemGroup& group : groups) {
        const auto first = std::lower_bound(starts.begin(), starts.end(), group.position);
        // With starts 0, 4 and 9, a group at 4 with length 7 ends at 11 and becomes position 1,
        // length 2; with length 3 it ends at 7 and becomes length 1.
        const auto last = std::lower_bound(starts.begin(), starts.end(), end_of(group));
        group.position = static_cast<Length>(first - starts.begin());
        group.length = static_cast<Length>(last - first);
    }
    return static_cast<Length>(starts.size());
}

}  // namespace

ContiguityCheckResult place_groups(Length width, Length height, const std::vector<ItemGroup>& groups,
                                   const opttools::Timer& timer)
{
    GroupPlacement search(width, height, groups, timer);
    ContiguityCheckResult result;
    result.status = search.run();
    // y stays empty on status 1 and 2, so callers must look at the status first.
    if (result.status == 0)
        result.y = search.y();
    return result;
}

ContiguityCheckResult check_contiguity_selection(Length width, Length height, const std::vector<IntervalItem>& items,
                                                 const opttools::Timer& timer)
{
    ContiguityCheckResult result;
    if (items.empty()) {
        result.status = 0;
        return result;
    }
    std::vector<ItemGroup> groups;
    for (std::size_t i = 0; i < items.size(); ++i)
        groups.push_back({items[i].position, items[i].length, items[i].height, {static_cast<std::int64_t>(i)}, {0}});

    // The rightward passes start only if the leftward ones were not interrupted. After an
    // interruption the groups made so far are still whole blocks, so the search below can take
    // them at the full width.
    const bool merged =
        merge_passes(
            groups, true, [&](std::vector<ItemGroup>& list, std::size_t g) { return merge_left(list, g, timer); },
            timer)
        && merge_passes(
            groups, false,
            [&](std::vector<ItemGroup>& list, std::size_t g) { return merge_right(list, g, width, timer); }, timer);
    Length search_width = width;
    if (merged) {
        widen_groups(groups, width);
        search_width = compress_units(groups);
    }
    const ContiguityCheckResult placed = place_groups(search_width, height, groups, timer);
    result.status = placed.status;
    if (placed.status != 0)
        return result;
    result.y.assign(items.size(), 0);
    // Item ids are indices into items, so the result is in input order however merging has
    // reordered the groups.
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t j = 0; j < groups[g].item_ids.size(); ++j)
            result.y[at(groups[g].item_ids[j])] = placed.y[g] + groups[g].offsets[j];
    return result;
}

}  // namespace packing::rectangle::onedimensional_contiguity
