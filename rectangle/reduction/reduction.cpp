/*
 * Drives the reduction from input instance to reduced instance. The constructor copies the size
 * and copies of each item type into `items_`, runs the one-time rules, repeats the packing rules
 * until a pass changes nothing, merges identical types and then builds the result. Rules change
 * only this working state, and `build_reduced_instance` reads it once at the end, so it must come
 * last. The helpers at the bottom keep copies, carried contents and used bins consistent for the
 * rules.
 */
#include "rectangle/reduction/reduction.hpp"

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <functional>

namespace packing::rectangle {
namespace {

// One bin type without defects, unloading order, weight limit or resources: the fixing rules
// may reason about a plain rectangle.
bool plain_single_bin_type(const Instance& instance)
{
    return instance.number_of_bin_types() == 1 && instance.number_of_defects() == 0
           && instance.unloading_constraint() == UnloadingConstraint::None
           && !instance.single_bin_type_has_weight_constraint() && !instance.single_bin_type_has_resources();
}

// Every item must be packed into bins of one plain type.
bool single_bin_type_instance(const Instance& instance)
{
    const Objective objective = instance.objective();
    return (objective == Objective::BinPacking || objective == Objective::VariableSizedBinPacking
            || objective == Objective::Feasibility)
           && plain_single_bin_type(instance);
}

// Every item must be packed into one plain bin.
bool single_bin_feasibility_instance(const Instance& instance)
{
    return instance.objective() == Objective::Feasibility && plain_single_bin_type(instance)
           && instance.bin_type(0).copies == 1;
}

// A resource whose penalty pays for using it: dropping items or bins could lose that gain.
bool has_negative_penalty(const BinType& bin_type)
{
    return std::any_of(bin_type.resources.begin(), bin_type.resources.end(),
                       [](const BinTypeResource& resource) { return resource.penalize && resource.penalty < 0; });
}

}  // namespace

Reduction::Reduction(const Instance& instance, const ReductionParameters& parameters)
    : Reduction(instance, parameters, engine_algorithm_wrappers())
{
}

// `algorithms` is held by reference, so it must stay alive while the rules run. `instance_` starts
// as a copy of the input and is replaced at the end.
Reduction::Reduction(const Instance& instance, const ReductionParameters& parameters,
                     const AlgorithmWrappers& algorithms)
    : input_instance_(instance), parameters_(parameters), algorithms_(algorithms), instance_(instance)
{
    // The index in `items_` is the input item type id. `remove_copies` flags an entry instead of
    // erasing it, so these indices stay valid.
    items_.reserve(at(instance.number_of_item_types()));
    for (const ItemType& item_type : instance.item_types()) {
        ReductionItemType state;
        state.rect = item_type.rect;
        state.copies = item_type.copies;
        items_.push_back(std::move(state));
    }
    if (single_bin_feasibility_instance(instance))
        remaining_rect_ = instance.bin_type(0).rect;

    // Without reduction all flags stay false and every bin type is kept.
    std::vector<bool> dominated(at(instance.number_of_bin_types()), false);
    if (parameters.reduce) {
        const EnabledRules rules = enabled_rules();
        if (rules.negative_profits)
            reduce_negative_profit_item_types();
        if (rules.dominated_item_types)
            remove_dominated_item_types();
        // The flags take effect only in the build step. An input with two bin types, one of them
        // dominated, still counts as two for the rules below.
        if (rules.dominated_bin_types)
            dominated = dominated_bin_types();
        run_iterations(rules);
        // Merging comes last because a merged type is flagged removed but keeps its own copies.
        // `largest_achievable_length` skips removed types, so a further iteration would miss those
        // copies.
        if (rules.identical_item_types && !needs_to_end())
            merge_identical_item_types();
    }
    build_reduced_instance(dominated);
}

Reduction::EnabledRules Reduction::enabled_rules() const
{
    const Instance& instance = input_instance_;
    const ReductionParameters& p = parameters_;
    const bool single_bin_type = single_bin_type_instance(instance);
    const bool knapsack = instance.objective() == Objective::Knapsack;
    EnabledRules rules;
    rules.wide_items = single_bin_type && p.use_wide_items;
    rules.large_items = single_bin_type && p.use_large_items;
    rules.bin_filling_items = single_bin_type && p.use_bin_filling_items;
    rules.bin_filling_pairs = single_bin_type && p.use_bin_filling_pairs;
    // Edge strips have no switch of their own; they follow the one for wide items.
    rules.edge_strips = single_bin_feasibility_instance(instance) && p.use_wide_items;
    // This condition is looser than `single_bin_type`: a knapsack with one bin type free of
    // defects can have its items enlarged, while the fixing rules stay off.
    rules.enlargement =
        instance.number_of_bin_types() == 1 && instance.number_of_defects() == 0 && p.use_enlargement;
    rules.negative_profits = knapsack && p.use_negative_profits
                             && std::none_of(instance.bin_types().begin(), instance.bin_types().end(),
                                             has_negative_penalty);
    rules.dominated_item_types = knapsack && p.use_dominated_item_types;
    rules.dominated_bin_types = instance.objective() != Objective::BinPacking
                                && instance.number_of_bin_types() > 1 && p.use_dominated_bin_types;
    rules.identical_item_types = p.use_identical_item_types;
    return rules;
}

// Repeats because one rule's change can open the way for another. It ends after a pass without
// change, on infeasibility, at the time limit or at the iteration limit; changes made before an
// early return are kept and built.
void Reduction::run_iterations(const EnabledRules& rules)
{
    for (std::int64_t iteration = 0; iteration < parameters_.maximum_number_of_iterations; ++iteration) {
        if (needs_to_end())
            return;
        // With several bin types no per-iteration rule applies.
        Length w = 0;
        Length h = 0;
        // Measures how much of the bin the items can fill. With bin width 10 and three oriented
        // items of width 4, the total 12 exceeds 10 and the best sum is 8, so `w` is 8. All steps
        // of this pass get these values; the next pass computes them anew.
        if (input_instance_.number_of_bin_types() == 1) {
            const Rectangle bin = input_instance_.bin_type(0).rect;
            w = largest_achievable_length(bin.x, Direction::X, -1);
            h = largest_achievable_length(bin.y, Direction::Y, -1);
        }
        bool changed = rules.enlargement && enlarge_items(w, h);
        const std::pair<bool, std::function<bool()>> steps[] = {
            {rules.wide_items, [&] { return fix_wide_items(Direction::X, w, h); }},
            {rules.wide_items, [&] { return fix_wide_items(Direction::Y, w, h); }},
            {rules.large_items, [&] { return fix_large_items(w, h); }},
            {rules.bin_filling_items, [&] { return fix_bin_filling_items(w, h); }},
            {rules.bin_filling_pairs, [&] { return fix_bin_filling_pairs(w, h); }},
            {rules.edge_strips, [&] { return fix_edge_strips(); }},
        };
        for (const auto& [enabled, rule] : steps) {
            if (needs_to_end())
                return;
            // `enabled` is tested first so that a disabled rule never runs. A change does not cut
            // the pass short; later rules work on the updated state.
            if (enabled && rule())
                changed = true;
        }
        if (infeasible_ || !changed)
            return;
    }
}

void Reduction::build_reduced_instance(const std::vector<bool>& dominated)
{
    const Instance& input = input_instance_;
    InstanceBuilder builder;
    builder.set_objective(input.objective());
    builder.copy_settings(input);
    builder.set_feasibility_callback(input.feasibility_callback());

    const BinCount fixed_bins = number_of_fixed_bins();
    // A merged type counts as remaining although it is flagged removed, since its copies still
    // have to be packed.
    const bool items_remain = std::any_of(items_.begin(), items_.end(), [](const ReductionItemType& state) {
        return !state.removed || state.merged_into != -1;
    });
    const bool single_bin_feasibility = single_bin_feasibility_instance(input);
    for (BinTypeId bin_type_id = 0; bin_type_id < input.number_of_bin_types(); ++bin_type_id) {
        if (dominated[at(bin_type_id)])
            continue;
        // Skipped bin types close up the numbering: if type 1 of three is dominated, reduced ids 0
        // and 1 stand for input ids 0 and 2. `input_bin_type_ids_` records this.
        const BinTypeId reduced_id = builder.add_bin_type(input, bin_type_id);
        input_bin_type_ids_.push_back(bin_type_id);
        if (single_bin_feasibility && remaining_rect_.x > 0 && remaining_rect_.y > 0)
            builder.set_bin_type_rect(reduced_id, remaining_rect_.x, remaining_rect_.y);
        // The full count is taken off each kept type, which works because the rules that fill bins
        // run only with one bin type. With 5 copies, a minimum of 2 and 3 fixed bins, 2 copies and
        // a minimum of 0 are left. With 5 fixed bins no copy is left, which is infeasible only if
        // items remain.
        if (fixed_bins > 0) {
            const BinType& bin_type = input.bin_type(bin_type_id);
            if (bin_type.copies_min > 0)
                builder.set_bin_type_copies_min(reduced_id, std::max<BinCount>(0, bin_type.copies_min - fixed_bins));
            if (bin_type.copies - fixed_bins > 0)
                builder.set_bin_type_copies(reduced_id, bin_type.copies - fixed_bins);
            else if (items_remain)
                infeasible_ = true;
        }
    }

    // Each surviving item type, followed by the item types merged into it (all of higher id).
    std::vector<std::vector<ItemTypeId>> members(items_.size());
    // `merged_into` must name a surviving type directly. Members gathered under a removed type
    // would be skipped below and their copies lost.
    for (ItemTypeId item_type_id = 0; item_type_id < input.number_of_item_types(); ++item_type_id) {
        const ReductionItemType& state = item(item_type_id);
        if (!state.removed)
            members[at(item_type_id)].push_back(item_type_id);
        else if (state.merged_into != -1)
            members[at(state.merged_into)].push_back(item_type_id);
    }
    for (ItemTypeId item_type_id = 0; item_type_id < input.number_of_item_types(); ++item_type_id) {
        const ReductionItemType& state = item(item_type_id);
        if (state.removed)
            continue;
        // The position in this list is the copy's number in the reduced type. If type 2 has 2
        // copies and absorbed type 5 with 1 copy, the list is (2,0), (2,1), (5,0) and the reduced
        // type has 3 copies.
        std::vector<std::pair<ItemTypeId, ItemCount>> copies;
        ItemCount mandatory = 0;
        for (const ItemTypeId member : members[at(item_type_id)]) {
            for (ItemCount copy = 0; copy < item(member).copies; ++copy)
                copies.emplace_back(member, copy);
            mandatory += mandatory_copies(member);
        }

        // Size comes from the working state, which may have grown; the other attributes come from
        // the surviving input type and stand for all merged members.
        const ItemType& item_type = input.item_type(item_type_id);
        const ItemTypeId reduced_id = builder.add_item_type(state.rect.x, state.rect.y, item_type.oriented);
        builder.set_item_type_profit(reduced_id, item_type.profit);
        builder.set_item_type_group(reduced_id, item_type.group_id);
        builder.set_item_type_weight(reduced_id, item_type.weight);
        builder.set_item_type_eligibility(reduced_id, item_type.eligibility_id);
        builder.set_item_type_copies(reduced_id, static_cast<ItemCount>(copies.size()));
        builder.set_item_type_copies_min(reduced_id, mandatory);
        // The position in `input_bin_type_ids_` serves as the reduced bin type id, so bin types
        // must have been added in that same order.
        for (std::size_t reduced_bin_type_id = 0; reduced_bin_type_id < input_bin_type_ids_.size();
             ++reduced_bin_type_id) {
            const BinTypeId bin_type_id = input_bin_type_ids_[reduced_bin_type_id];
            const BinType& bin_type = input.bin_type(bin_type_id);
            for (const ResourceConsumptionIndex& entry : input.resource_consumptions(item_type_id, bin_type_id)) {
                const BinTypeResource& resource = bin_type.resources[at(entry.resource_id)];
                builder.add_resource_consumption(static_cast<BinTypeId>(reduced_bin_type_id), entry.resource_id,
                                                 reduced_id, resource.consumptions[at(entry.consumption_pos)].schedule);
            }
        }
        // One entry per surviving type, in the order the types were added, so the reduced item
        // type id indexes this list.
        reduced_item_type_copies_.push_back(std::move(copies));
    }
    instance_ = builder.build();
}

// An entry of `fixed_bins_` is one bin, while single-item and pair entries stand for `copies` bins
// each. The partly filled first bin is not counted, because it stays in the reduced instance.
BinCount Reduction::number_of_fixed_bins() const
{
    BinCount bins = static_cast<BinCount>(fixed_bins_.size());
    for (const SingleItemBin& bin : single_item_bins_)
        bins += bin.copies;
    for (const PairBin& bin : pair_bins_)
        bins += bin.copies;
    return bins;
}

ItemCount Reduction::mandatory_copies(ItemTypeId item_type_id) const
{
    const ItemType& item_type = input_instance_.item_type(item_type_id);
    const ItemCount copies = item(item_type_id).copies;
    if (input_instance_.objective() == Objective::Knapsack)
        return std::min(copies, item_type.copies_min);
    // Copies already placed count towards the minimum. With 10 input copies, a minimum of 4 and 7
    // copies left, 3 are placed and 7 + 4 - 10 = 1 is still required. A knapsack does not fix
    // bins, so its missing copies earn no such credit and the minimum is only capped by what is
    // left.
    return std::max(0, copies + item_type.copies_min - item_type.copies);
}

// `n` must not exceed the remaining copies. The lists behind the taken ones move forward, so list
// i again belongs to remaining copy i. The copy count is untouched: callers must also call
// `remove_copies` with the same `n`.
std::vector<PlacedItems> Reduction::take_copy_contents(ItemTypeId item_type_id, ItemCount n)
{
    std::vector<PlacedItems>& contents = item(item_type_id).copy_contents;
    if (contents.empty())
        return std::vector<PlacedItems>(at(n));
    const auto end = contents.begin() + n;
    std::vector<PlacedItems> taken(std::make_move_iterator(contents.begin()), std::make_move_iterator(end));
    contents.erase(contents.begin(), end);
    return taken;
}

void Reduction::remove_copies(ItemTypeId item_type_id, ItemCount n)
{
    ReductionItemType& state = item(item_type_id);
    state.copies -= n;
    if (state.copies <= 0)
        state.removed = true;
}

// The count is read before `remove_copies` sets it to 0, and the contents are taken with that same
// count.
std::vector<PlacedItems> Reduction::take_all_copies(ItemTypeId item_type_id)
{
    const ItemCount copies = item(item_type_id).copies;
    std::vector<PlacedItems> contents = take_copy_contents(item_type_id, copies);
    remove_copies(item_type_id, copies);
    return contents;
}

// A first bin that already holds items takes up one bin. With 5 copies, 3 fixed bins and a started
// first bin, 4 are used, so there is room for 1 more but not for 2.
bool Reduction::enough_bins_for(BinCount n) const
{
    const BinCount used = number_of_fixed_bins() + (first_bin_items_.empty() ? 0 : 1);
    return input_instance_.bin_type(0).copies >= used + n;
}

}  // namespace packing::rectangle
