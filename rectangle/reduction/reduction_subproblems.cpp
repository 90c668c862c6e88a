// Rules of the reduction that decide by packing a small sub-problem with the optimiser: wide
// items with the items that fit into the strips beside them, and large items with the items
// that can share their bins.

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/reduction/reduction.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

namespace packing::rectangle {
namespace {

// Short deterministic runs of the tree search alone, so that every try is quick and its answer
// does not depend on thread timing; stopped by the reduction's timer.
OptimizeParameters subproblem_parameters(const ReductionParameters& reduction)
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer = reduction.timer;
    parameters.optimization_mode = OptimizationMode::NotAnytimeDeterministic;
    parameters.use_tree_search = true;
    parameters.not_anytime_tree_search_queue_size = reduction.subproblem_queue_size;
    parameters.linear_programming_solver_name = reduction.linear_programming_solver_name;
    // Without this the sub-problem would start a reduction of its own and could nest further
    // sub-problems.
    parameters.reduction_parameters.reduce = false;
    return parameters;
}

// A feasibility sub-instance with the input's packing settings.
InstanceBuilder subproblem_builder(const Instance& input)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Feasibility);
    builder.copy_settings(input);
    return builder;
}

// The best solution of the sub-problem when it packs every item.
std::optional<Solution> solve_completely(const Instance& instance, const ReductionParameters& parameters,
                                         const AlgorithmWrappers& algorithms)
{
    Output output = optimize(instance, subproblem_parameters(parameters), algorithms);
    const Solution& best = output.solution_pool.best();
    // An incomplete packing proves nothing, as the search is short; the callers then give up and
    // leave the instance unchanged.
    if (best.number_of_items() != instance.number_of_items())
        return std::nullopt;
    return best;
}

Length length_along(Rectangle rect, Direction direction)
{
    return direction == Direction::X ? rect.x : rect.y;
}

Length width_across(Rectangle rect, Direction direction)
{
    return direction == Direction::X ? rect.y : rect.x;
}

// Content lists taken from the item types that a fixing rule uses up, handed out one per placed
// copy in the order of the placements.
class TakenContents {
public:
    explicit TakenContents(std::function<std::vector<PlacedItems>(ItemTypeId)> take) : take_(std::move(take)) {}

    PlacedItems next(ItemTypeId item_type_id)
    {
        // The take function runs once per item type, on the first request, and hands over the
        // contents of all its copies. Three placements of one type thus cause one call and receive
        // lists 0, 1 and 2.
        auto [entry, inserted] = taken_.try_emplace(item_type_id);
        if (inserted)
            entry->second.lists = take_(item_type_id);
        // There is no bounds check: a type may be requested at most as often as it had copies. The
        // callers keep to this because their fillings come from a packing of exactly those copies.
        return std::move(entry->second.lists[entry->second.next++]);
    }

private:
    struct Taken {
        std::vector<PlacedItems> lists;
        std::size_t next = 0;
    };
    std::function<std::vector<PlacedItems>(ItemTypeId)> take_;
    std::map<ItemTypeId, Taken> taken_;
};

// Tries each candidate alone, then ever longer prefixes of the candidate list, starting over
// after every success.
template <typename Candidates, typename TryFix>
bool fix_by_subproblems(const std::function<bool()>& needs_to_end,
                        const std::function<bool(ItemTypeId)>& removed, Candidates candidates, TryFix try_fix)
{
    bool changed = false;
    for (const ItemTypeId item_type_id : candidates()) {
        // The list was made before the loop, and a success further up may have used up later
        // entries as companions.
        if (removed(item_type_id))
            continue;
        if (needs_to_end())
            return changed;
        if (try_fix(std::vector<ItemTypeId>{item_type_id}))
            changed = true;
    }
    for (;;) {
        // The list is rebuilt in every round because a success changes item sizes or removes
        // types. With 4 candidates the first 2, the first 3 and then all 4 are tried; single ones
        // had their turn above.
        const std::vector<ItemTypeId> list = candidates();
        if (list.size() < 2)
            return changed;
        bool success = false;
        for (std::size_t n = 2; n <= list.size() && !success; ++n) {
            if (needs_to_end())
                return changed;
            success = try_fix(std::vector<ItemTypeId>(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n)));
        }
        if (!success)
            return changed;
        changed = true;
    }
}

}  // namespace

// Two items longer than half the bin can never lie side by side along the direction. If everything
// short enough to go beside the listed ones packs into their strips, it becomes their content and
// they are stretched to the full bin length.
bool Reduction::fix_wide_items(Direction direction, Length w, Length h)
{
    return fix_by_subproblems(
        [this] { return needs_to_end(); }, [this](ItemTypeId id) { return item(id).removed; },
        [&] { return wide_item_candidates(direction, w, h); },
        [&](const std::vector<ItemTypeId>& list) { return try_fix_wide_items(direction, w, h, list); });
}

// Works like fix_wide_items, but a success here takes whole bins out of the problem, large items
// together with their companions, instead of stretching items.
bool Reduction::fix_large_items(Length w, Length h)
{
    return fix_by_subproblems(
        [this] { return needs_to_end(); }, [this](ItemTypeId id) { return item(id).removed; },
        [&] { return large_item_candidates(w, h); },
        [&](const std::vector<ItemTypeId>& list) { return try_fix_large_items(w, h, list); });
}

std::vector<ItemTypeId> Reduction::wide_item_candidates(Direction direction, Length w, Length h) const
{
    const Length full = direction == Direction::X ? w : h;
    std::vector<ItemTypeId> candidates;
    for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id)
        if (!item(item_type_id).removed && input_instance_.item_type(item_type_id).oriented
            && 2 * length_along(item(item_type_id).rect, direction) > full)
            candidates.push_back(item_type_id);
    // The longest items come first, so the short prefixes tried first have the narrowest strips
    // and the fewest items that could use them. Equal lengths are ordered by width, then by item
    // type id.
    std::stable_sort(candidates.begin(), candidates.end(), [&](ItemTypeId a, ItemTypeId b) {
        const Rectangle first = item(a).rect;
        const Rectangle second = item(b).rect;
        if (length_along(first, direction) != length_along(second, direction))
            return length_along(first, direction) > length_along(second, direction);
        return width_across(first, direction) > width_across(second, direction);
    });
    return candidates;
}

// Every return of false happens before the first change, so a failed attempt leaves all items as
// they were. All sizes are the current working ones, which earlier rules may have enlarged.
bool Reduction::try_fix_wide_items(Direction direction, Length w, Length h, const std::vector<ItemTypeId>& candidates)
{
    const bool x = direction == Direction::X;
    const Length full = x ? w : h;
    // The wide items, and the strip that each leaves free beside it.
    std::vector<ItemTypeId> wide;
    std::vector<Rectangle> strips;
    for (const ItemTypeId item_type_id : candidates) {
        const Rectangle rect = item(item_type_id).rect;
        const Rectangle strip = x ? Rectangle{w - rect.x, rect.y} : Rectangle{rect.x, h - rect.y};
        // A 7 × 3 item in a bin 10 wide leaves a 3 × 3 strip. An item that already spans the bin
        // leaves none and drops out; this also ends the rounds of fix_by_subproblems, as each
        // success stretches at least one item for good.
        if (strip.x > 0 && strip.y > 0) {
            wide.push_back(item_type_id);
            strips.push_back(strip);
        }
    }
    if (wide.empty())
        return false;
    Length longest_free_length = 0;
    for (const Rectangle strip : strips)
        longest_free_length = std::max(longest_free_length, length_along(strip, direction));
    std::vector<ItemTypeId> companions;
    for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id) {
        const Rectangle rect = item(item_type_id).rect;
        if (item(item_type_id).removed
            || std::find(candidates.begin(), candidates.end(), item_type_id) != candidates.end())
            continue;
        const bool turnable = !input_instance_.item_type(item_type_id).oriented;
        // Only the length along the direction counts. An item too wide across for any strip could
        // still reach into the free space, so it must be a companion too; finding no place for it
        // then makes the attempt fail.
        if (length_along(rect, direction) <= longest_free_length
            || (turnable && width_across(rect, direction) <= longest_free_length))
            companions.push_back(item_type_id);
    }

    // Per wide item, one filling of its strip per copy that the sub-problem filled.
    std::vector<std::vector<PlacedItems>> fillings(wide.size());
    // Nothing can use the strips, so every wide item is stretched with empty fillings and no
    // sub-problem is solved.
    if (companions.empty()) {
        for (std::size_t pos = 0; pos < wide.size(); ++pos)
            fillings[pos].resize(at(item(wide[pos]).copies));
    } else {
        InstanceBuilder builder = subproblem_builder(input_instance_);
        // Bin type pos of the sub-instance is the strip of wide[pos], available once per copy of
        // that item; item types follow the order of companions. Reading the solution back relies
        // on both orders.
        for (std::size_t pos = 0; pos < wide.size(); ++pos) {
            const BinTypeId bin_type_id = builder.add_bin_type(strips[pos].x, strips[pos].y);
            builder.set_bin_type_copies(bin_type_id, item(wide[pos]).copies);
            builder.set_bin_type_copies_min(bin_type_id, 0);
        }
        for (const ItemTypeId companion : companions) {
            const Rectangle rect = item(companion).rect;
            const ItemTypeId sub_id =
                builder.add_item_type(rect.x, rect.y, input_instance_.item_type(companion).oriented);
            builder.set_item_type_copies(sub_id, item(companion).copies);
        }
        const Instance strips_instance = builder.build();
        const std::optional<Solution> solution = solve_completely(strips_instance, parameters_, algorithms_);
        if (!solution)
            return false;
        for (const SolutionBin& bin : solution->bins()) {
            const std::size_t pos = at(bin.bin_type_id);
            // The strip's coordinates become those of the stretched item: beside a 7 × 3 item
            // along x, a companion at (0, 1) in the strip moves to (7, 1).
            const Rectangle wide_rect = item(wide[pos]).rect;
            // The strip starts where the wide item ends.
            const Point shift = x ? Point{wide_rect.x, 0} : Point{0, wide_rect.y};
            PlacedItems filling;
            for (const SolutionItem& placed : bin.items)
                filling.push_back({companions[at(placed.item_type_id)],
                                   {placed.bl_corner.x + shift.x, placed.bl_corner.y + shift.y},
                                   placed.rotate,
                                   {}});
            fillings[pos].insert(fillings[pos].end(), at(bin.copies), filling);
            // A strip per copy of the wide item at most: anything else is no packing to keep.
            if (fillings[pos].size() > at(item(wide[pos]).copies))
                return false;
        }
    }

    // All checks are done and the live state changes from here on. The copies of a companion are
    // taken when its first placement is reached.
    TakenContents taken([this](ItemTypeId id) { return take_all_copies(id); });
    bool changed = false;
    for (std::size_t pos = 0; pos < wide.size(); ++pos) {
        std::vector<PlacedItems>& wide_fillings = fillings[pos];
        const bool filled = std::any_of(wide_fillings.begin(), wide_fillings.end(),
                                        [](const PlacedItems& filling) { return !filling.empty(); });
        // The companions went into other strips. This item keeps its size, and a later attempt can
        // stretch it without them.
        if (!companions.empty() && !filled)
            continue;
        // A companion may carry items of its own from an earlier fix; these move along as its
        // children.
        for (PlacedItems& filling : wide_fillings)
            for (PlacedItem& entry : filling)
                entry.children = taken.next(entry.item_type_id);

        // The size belongs to the type, so all copies are stretched, including those without a
        // filling: with 3 copies and 2 fillings the third copy just keeps an empty strip. The
        // resize gives each copy its own list to append to.
        ReductionItemType& state = item(wide[pos]);
        (x ? state.rect.x : state.rect.y) = full;
        // Filling i goes to copy i, after what the copy carries already.
        state.copy_contents.resize(at(state.copies));
        for (std::size_t copy = 0; copy < wide_fillings.size(); ++copy) {
            PlacedItems& contents = state.copy_contents[copy];
            std::move(wide_fillings[copy].begin(), wide_fillings[copy].end(), std::back_inserter(contents));
        }
        changed = true;
    }
    return changed;
}

std::vector<ItemTypeId> Reduction::large_item_candidates(Length w, Length h) const
{
    std::vector<ItemTypeId> candidates;
    for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id) {
        const Rectangle rect = item(item_type_id).rect;
        const bool turnable = !input_instance_.item_type(item_type_id).oriented;
        // The item must exceed half the bin on both axes, as given or turned. In a 10 × 6 bin, 6 ×
        // 4 qualifies since 12 > 10 and 8 > 6; 5 × 4 does not, as 10 > 10 fails.
        if (!item(item_type_id).removed
            && ((2 * rect.x > w && 2 * rect.y > h) || (turnable && 2 * rect.y > w && 2 * rect.x > h)))
            candidates.push_back(item_type_id);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [this](ItemTypeId a, ItemTypeId b) {
        return item(a).rect.x * item(a).rect.y > item(b).rect.x * item(b).rect.y;
    });
    return candidates;
}

// If all items that could join the listed ones pack with them, one large item per bin, these bins
// are fixed and their contents leave the instance. The sub-problem path is all or nothing: its
// failures return before anything is taken.
bool Reduction::try_fix_large_items(Length w, Length h, const std::vector<ItemTypeId>& candidates)
{
    // The orientations in which an item type fits a w × h bin.
    const auto orientations = [&](ItemTypeId item_type_id) {
        const Rectangle rect = item(item_type_id).rect;
        std::vector<Rectangle> fitting;
        if (rect.x <= w && rect.y <= h)
            fitting.push_back(rect);
        if (!input_instance_.item_type(item_type_id).oriented && rect.y <= w && rect.x <= h)
            fitting.push_back({rect.y, rect.x});
        return fitting;
    };
    const auto listed = [&](ItemTypeId item_type_id) {
        return std::find(candidates.begin(), candidates.end(), item_type_id) != candidates.end();
    };

    // The items that could share a bin with a listed large item, beside it or above it.
    std::vector<ItemTypeId> companions;
    for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id) {
        if (item(item_type_id).removed || listed(item_type_id))
            continue;
        bool shares = false;
        // In a 10 × 10 bin with a 7 × 8 item, both oriented, 3 × 9 is a companion because 7 + 3 <=
        // 10; 4 × 4 is none, as 7 + 4 and 8 + 4 both exceed 10. One workable pair of orientations
        // is enough.
        for (const Rectangle companion : orientations(item_type_id))
            for (const ItemTypeId large : candidates)
                for (const Rectangle large_rect : orientations(large))
                    shares = shares || large_rect.x + companion.x <= w || large_rect.y + companion.y <= h;
        if (shares)
            companions.push_back(item_type_id);
    }

    if (companions.empty()) {
        bool changed = false;
        for (const ItemTypeId large : candidates) {
            const Rectangle rect = item(large).rect;
            bool rotate = false;
            if (rect.x > w || rect.y > h) {
                // A 4 × 8 item in a 10 × 6 bin is too tall as given, but turned it measures 8 × 4
                // and fits. An item that fits neither way is left alone.
                if (input_instance_.item_type(large).oriented || rect.y > w || rect.x > h)
                    continue;
                rotate = true;
            }
            const ItemCount copies = item(large).copies;
            if (!enough_bins_for(copies))
                continue;
            for (PlacedItems& copy_contents : take_all_copies(large))
                fixed_bins_.push_back({PlacedItem{large, {0, 0}, rotate, std::move(copy_contents)}});
            changed = true;
        }
        return changed;
    }

    InstanceBuilder builder = subproblem_builder(input_instance_);
    const BinTypeId bin_type_id = builder.add_bin_type(w, h);
    BinCount large_copies = 0;
    for (const ItemTypeId large : candidates)
        large_copies += item(large).copies;
    builder.set_bin_type_copies(bin_type_id, large_copies);
    builder.set_bin_type_copies_min(bin_type_id, 0);
    // Sub-instance item types: the large items in list order, then the companions.
    std::vector<ItemTypeId> input_ids = candidates;
    // This order makes the test sub_id < candidates.size() mean a listed item, and input_ids maps
    // each sub-id back to the input.
    input_ids.insert(input_ids.end(), companions.begin(), companions.end());
    for (const ItemTypeId item_type_id : input_ids) {
        const Rectangle rect = item(item_type_id).rect;
        const ItemTypeId sub_id = builder.add_item_type(rect.x, rect.y, input_instance_.item_type(item_type_id).oriented);
        builder.set_item_type_copies(sub_id, item(item_type_id).copies);
    }
    const Instance bins_instance = builder.build();
    const std::optional<Solution> solution = solve_completely(bins_instance, parameters_, algorithms_);
    if (!solution)
        return false;

    // Per listed large item, one filling per bin that holds it with its companions.
    std::vector<std::vector<PlacedItems>> fillings(candidates.size());
    std::size_t number_of_fillings = 0;
    std::vector<ItemCount> companion_copies_placed(companions.size(), 0);
    for (const SolutionBin& bin : solution->bins()) {
        const auto large_item = std::find_if(bin.items.begin(), bin.items.end(), [&](const SolutionItem& placed) {
            return at(placed.item_type_id) < candidates.size();
        });
        // Skipped bins leave their companions uncounted, so the count check below rejects the
        // attempt: 2 copies beside large items and 1 in a bin without any give 2, not 3.
        if (large_item == bin.items.end())
            continue;
        PlacedItems filling;
        for (const SolutionItem& placed : bin.items) {
            const auto sub_id = at(placed.item_type_id);
            // Two listed items in one bin leave no single owner for the filling. This can happen
            // with items that turn: 6 × 4 is large in a 10 × 6 bin, yet two of them turned take
            // only 4 + 4 of its width.
            if (sub_id < candidates.size() && &placed != &*large_item)
                return false;
            if (sub_id >= candidates.size())
                companion_copies_placed[sub_id - candidates.size()] += static_cast<ItemCount>(bin.copies);
            filling.push_back({input_ids[sub_id], placed.bl_corner, placed.rotate, {}});
        }
        const std::size_t pos = at(large_item->item_type_id);
        fillings[pos].insert(fillings[pos].end(), at(bin.copies), filling);
        number_of_fillings += at(bin.copies);
    }
    // Every companion leaves the instance, so each copy must have found its place in a bin kept here.
    for (std::size_t pos = 0; pos < companions.size(); ++pos)
        if (companion_copies_placed[pos] != item(companions[pos]).copies)
            return false;
    if (number_of_fillings == 0 || !enough_bins_for(static_cast<BinCount>(number_of_fillings)))
        return false;

    TakenContents taken([this](ItemTypeId id) { return take_all_copies(id); });
    for (std::size_t pos = 0; pos < candidates.size(); ++pos) {
        const ItemTypeId large = candidates[pos];
        const auto n = static_cast<ItemCount>(fillings[pos].size());
        if (n == 0)
            continue;
        std::vector<PlacedItems> contents = take_copy_contents(large, n);
        remove_copies(large, n);
        for (std::size_t k = 0; k < fillings[pos].size(); ++k) {
            // Each filling has exactly one entry of the large type, so contents[k] is moved out
            // once; the other entries are companions and draw on the shared lists.
            for (PlacedItem& entry : fillings[pos][k])
                entry.children = entry.item_type_id == large ? std::move(contents[k]) : taken.next(entry.item_type_id);
            fixed_bins_.push_back(std::move(fillings[pos][k]));
        }
    }
    return true;
}

}  // namespace packing::rectangle
