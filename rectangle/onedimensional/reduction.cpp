/*
 * Runs the reduction rules on working entries, one per item type, and builds the reduced instance
 * from what is left. The constructor fills `items_` with copies and lengths; the item rules edit
 * those entries and the reservation lists, while the given instance stays unchanged and keeps
 * supplying the other attributes. Profit pruning comes first, then reserving bins, merging,
 * lengthening and bin type dominance. build_reduced_instance runs last, even with the reductions
 * disabled, and records the id maps that unreduce_solution needs. Reserving and lengthening share
 * a capacity that may come from a subset sum over the remaining copies.
 */
#include "rectangle/onedimensional/reduction.hpp"

#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/subsetsum/dynamic_programming_bellman_word_ram.hpp"

#include <algorithm>
#include <limits>

namespace packing::onedimensional {
namespace {

// Above this capacity the exact subset sum would cost too much memory; the plain total of the
// lengths, capped at the capacity, stands in for it.
constexpr Length kMaxExactCapacity = 100'000'000;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The consumption schedule of an item type for a resource of a bin type; empty when none.
const std::vector<double>& schedule_of(const Instance& instance, ItemTypeId item_type_id, BinTypeId bin_type_id,
                                       ResourceId resource_id)
{
    // Static, so that the returned reference outlives the call; two item types without a
    // consumption then compare equal in `identical`.
    static const std::vector<double> kNone;
    const ItemType& item_type = instance.item_type(item_type_id);
    // The table may have fewer rows than there are bin types; a missing row counts as no
    // consumption.
    if (at(bin_type_id) >= item_type.resource_consumptions.size())
        return kNone;
    for (const ResourceConsumptionIndex& entry : item_type.resource_consumptions[at(bin_type_id)])
        if (entry.resource_id == resource_id)
            return instance.bin_type(bin_type_id).resources[at(resource_id)].consumptions[at(entry.consumption_pos)].schedule;
    return kNone;
}

// A negative penalty acts as a gain, so arguing that a bin or an item can be left out at no loss
// breaks down. Resources with `penalize` off do not count, whatever their penalty.
bool has_negative_penalty(const BinType& bin_type)
{
    return std::any_of(bin_type.resources.begin(), bin_type.resources.end(),
                       [](const Resource& resource) { return resource.penalize && resource.penalty < 0; });
}

}  // namespace

// Keeps a reference to `instance`, which must outlive this object because unreduce_solution reads
// it again. `reduced_instance_` starts as a plain copy and is replaced at the end by
// build_reduced_instance.
Reduction::Reduction(const Instance& instance, const ReductionParameters& parameters)
    : instance_(instance), parameters_(parameters), reduced_instance_(instance)
{
    for (const ItemType& item_type : instance.item_types())
        items_.push_back({false, -1, item_type.copies, item_type.length});

    std::vector<bool> dominated(at(instance.number_of_bin_types()), false);
    if (parameters.enabled) {
        if (parameters.reduce_negative_profit_item_types && instance.objective() == Objective::Knapsack)
            reduce_negative_profit_item_types();
        // For a plain knapsack only the profit rule above applies; merging, lengthening and bin
        // type dominance are skipped.
        const bool plain = plain_knapsack();
        if (!plain && plain_bin_packing()) {
            // Reserving must come before merging: a merged type is flagged as removed while its
            // copies stay on its own entry, so the fixing rules would pass over them.
            if (parameters.fix_full_bin_item_types)
                fix_full_bin_item_types();
            if (parameters.fix_pairs)
                fix_pairs();
            if (parameters.fix_dominant_bins)
                fix_dominant_bins();
        }
        if (!plain && parameters.merge_identical_item_types)
            merge_identical_item_types();
        // Lengthening follows merging because `identical` compares working lengths, and it follows
        // the reservations because those need the true lengths.
        if (!plain && parameters.lengthen_items)
            lengthen_items();
        if (!plain && parameters.remove_dominated_bin_types)
            dominated = dominated_bin_types();
    }
    build_reduced_instance(dominated);
}

// Summed afresh from the three lists at each call, so a rule that appends to a list has nothing
// else to update.
std::int64_t Reduction::number_of_fixed_bins() const
{
    std::int64_t bins = 0;
    for (const FullBins& full : full_bins_)
        bins += full.copies;
    for (const Pair& pair : pairs_)
        bins += pair.count;
    for (const Pattern& pattern : patterns_)
        bins += pattern.count;
    return bins;
}

void Reduction::remove(ItemTypeId item_type_id)
{
    // Zero copies also take the type out of attainable_length, which looks at copies and not at
    // this flag. Merging sets the flag directly instead, since its copies must survive.
    item(item_type_id).removed = true;
    item(item_type_id).copies = 0;
}

bool Reduction::free_of_precedences(ItemTypeId item_type_id) const
{
    const ItemType& item_type = instance_.item_type(item_type_id);
    return item_type.precedences_as_first.empty() && item_type.precedences_as_second.empty();
}

// In a knapsack, copies are dropped from the optional ones, so the minimum stands up to what is
// left. Elsewhere the copies that are gone were reserved and count towards the minimum: with 5
// copies, a minimum of 3 and 4 left, 4 + 3 - 5 = 2 are still due; with 2 left, none.
ItemCount Reduction::mandatory_copies(ItemTypeId item_type_id, ItemCount copies) const
{
    const ItemType& item_type = instance_.item_type(item_type_id);
    if (instance_.objective() == Objective::Knapsack)
        return std::min(copies, item_type.copies_min);
    return std::max(0, copies + item_type.copies_min - item_type.copies);
}

bool Reduction::plain_knapsack() const
{
    if (instance_.objective() != Objective::Knapsack || instance_.number_of_bins() != 1
        || !instance_.bin_type(0).fixed_items.empty() || instance_.has_weight_constraint()
        || !instance_.bin_type(0).resources.empty() || !instance_.precedences().empty())
        return false;
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
        const ItemType& item_type = instance_.item_type(item_type_id);
        // A stackability limit of at least the total number of items can never bind, so it counts
        // as no limit. The last condition requires that each type fits the bin on its own.
        if (item_type.nesting_length != 0 || item_type.maximum_weight_after != kInfinity
            || item_type.maximum_stackability < instance_.number_of_items() || item_type.copies_min != 0
            || !instance_.item_type_fits(item_type_id, 0))
            return false;
    }
    return true;
}

// Precedences and eligibility are not tested here, so a true result does not mean that the item
// types are free of them.
bool Reduction::plain_bin_packing() const
{
    if (instance_.objective() != Objective::BinPacking || instance_.number_of_bin_types() != 1
        || !instance_.bin_type(0).fixed_items.empty() || instance_.has_weight_constraint()
        || !instance_.bin_type(0).resources.empty())
        return false;
    return std::all_of(instance_.item_types().begin(), instance_.item_types().end(), [this](const ItemType& item_type) {
        return item_type.nesting_length == 0 && item_type.maximum_weight_after == kInfinity
               && item_type.maximum_stackability >= instance_.number_of_items();
    });
}

bool Reduction::has_bins_for(std::int64_t new_bins) const
{
    // A negative number of copies means no limit. With 5 copies and 3 bins fixed, 2 new bins pass
    // and 3 do not.
    const BinCount copies = instance_.bin_type(0).copies;
    return copies < 0 || copies >= number_of_fixed_bins() + new_bins;
}

Length Reduction::attainable_length(Length capacity, ItemTypeId excluded) const
{
    std::vector<Length> lengths;
    Length total = 0;
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
        // Reads copies without looking at `removed`, so that types merged into another still
        // count. An `excluded` of -1 matches no type.
        const ItemCount copies = item(item_type_id).copies - (item_type_id == excluded ? 1 : 0);
        const Length length =
            item(item_type_id).length - std::max<Length>(0, instance_.item_type(item_type_id).nesting_length);
        if (copies <= 0 || length <= 0 || length > capacity)
            continue;
        // More copies than fit by length alone add nothing: at capacity 10, five copies of length
        // 4 enter as two. This keeps the list short for types with many copies.
        const auto taken = static_cast<std::size_t>(std::min<Length>(capacity / length, copies));
        lengths.insert(lengths.end(), taken, length);
        total += static_cast<Length>(taken) * length;
    }
    // Every copy fitting at once leaves the subset sum nothing to find.
    if (capacity > kMaxExactCapacity || total <= capacity)
        return std::min(total, capacity);
    subsetsum::InstanceBuilder builder;
    builder.set_capacity(capacity);
    for (const Length length : lengths)
        builder.add_item(length);
    subsetsum::Parameters parameters;
    parameters.verbosity_level = 0;
    return subsetsum::dynamic_programming_bellman_word_ram(builder.build(), parameters).bound;
}

Length Reduction::fixing_capacity() const
{
    // The attainable length lets a bin count as full although space is left: with a bin of 10 and
    // single items of 9 and 4, no selection sums to 10, so the capacity is 9.
    const Length bin_length = instance_.bin_type(0).length;
    return parameters_.use_attainable_bin_length ? attainable_length(bin_length, -1) : bin_length;
}

void Reduction::reduce_negative_profit_item_types()
{
    // One such bin type is enough to give up the rule, as an item with negative profit could still
    // pay off there.
    for (const BinType& bin_type : instance_.bin_types())
        if (has_negative_penalty(bin_type))
            return;
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
        const ItemType& item_type = instance_.item_type(item_type_id);
        if (item(item_type_id).removed || item_type.profit >= 0 || !free_of_precedences(item_type_id))
            continue;
        // Only the mandatory copies stay: 5 copies with a minimum of 2 become 2, and with a
        // minimum of 0 the type goes altogether.
        item(item_type_id).copies = std::min(item(item_type_id).copies, item_type.copies_min);
        if (item(item_type_id).copies == 0)
            remove(item_type_id);
    }
}

// The lowest id of a group is kept and takes in the later ones. Since `k` is never merged once its
// turn has come, `merged_into` points at a kept type and chains cannot form. Stopping on the timer
// leaves fewer merges but a consistent state.
void Reduction::merge_identical_item_types()
{
    for (ItemTypeId k = 0; k < instance_.number_of_item_types() && !needs_to_end(); ++k) {
        if (item(k).removed)
            continue;
        for (ItemTypeId l = k + 1; l < instance_.number_of_item_types(); ++l) {
            if (item(l).removed || !identical(k, l))
                continue;
            item(l).removed = true;
            item(l).merged_into = k;
        }
    }
}

bool Reduction::identical(ItemTypeId k, ItemTypeId l) const
{
    const ItemType& a = instance_.item_type(k);
    const ItemType& b = instance_.item_type(l);
    if (item(k).length != item(l).length || a.weight != b.weight || a.nesting_length != b.nesting_length
        || a.maximum_stackability != b.maximum_stackability || a.maximum_weight_after != b.maximum_weight_after
        || a.eligibility_id != b.eligibility_id)
        return false;
    // Profit separates types only in a knapsack; the other objectives do not compare it here.
    if (instance_.objective() == Objective::Knapsack && a.profit != b.profit)
        return false;
    if (!free_of_precedences(k) || !free_of_precedences(l))
        return false;
    for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id)
        for (ResourceId resource_id = 0; resource_id < instance_.bin_type(bin_type_id).number_of_resources(); ++resource_id)
            if (schedule_of(instance_, k, bin_type_id, resource_id) != schedule_of(instance_, l, bin_type_id, resource_id))
                return false;
    // Both all mandatory, or both free to leave out.
    const auto kind = [this](ItemTypeId id) {
        const ItemCount mandatory = mandatory_copies(id, item(id).copies);
        return mandatory == item(id).copies ? 1 : (mandatory == 0 ? 0 : -1);
    };
    // A partly mandatory type (-1) is never merged. If one copy of k out of 3 were mandatory and
    // none of l, the merged minimum of 1 could be met by a copy of l, leaving k short.
    const int kind_k = kind(k);
    return kind_k != -1 && kind_k == kind(l);
}

// With one bin type, an item's bin has a known amount of space beside it. If the other items
// cannot use all of it, the item may claim the rest without excluding any packing, which gives the
// search tighter lengths.
void Reduction::lengthen_items()
{
    const Objective objective = instance_.objective();
    if (instance_.number_of_bin_types() != 1 || !instance_.bin_type(0).fixed_items.empty()
        || objective == Objective::BinPackingWithLeftovers || objective == Objective::Knapsack)
        return;
    // Merged copies are not added to the keeper's `copies`, so a keeper may show 1 while standing
    // for several items; this marks such types to be skipped.
    std::vector<bool> absorbs(items_.size(), false);
    for (const WorkingItemType& working : items_)
        if (working.merged_into != -1)
            absorbs[at(working.merged_into)] = true;
    const Length capacity = fixing_capacity();
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
        const ItemType& item_type = instance_.item_type(item_type_id);
        WorkingItemType& working = item(item_type_id);
        if (working.removed || working.copies != 1 || absorbs[at(item_type_id)] || item_type.nesting_length != 0
            || item_type.maximum_weight_after != kInfinity)
            continue;
        const Length spare = capacity - working.length;
        if (spare <= 0)
            continue;
        // Earlier items enter with the lengths they have just been given, so the changes build on
        // each other.
        const Length usable = attainable_length(spare, item_type_id);
        // With capacity 10, an item of 6 and other items of 3, the spare space is 4 but only 3 can
        // be used, so the item becomes 7. If nothing fits beside it, it takes the whole capacity.
        if (usable < spare)
            working.length = capacity - usable;
    }
}

std::vector<bool> Reduction::dominated_bin_types() const
{
    const Objective objective = instance_.objective();
    std::vector<bool> dominated(at(instance_.number_of_bin_types()), false);
    if ((objective != Objective::Knapsack && objective != Objective::VariableSizedBinPacking
         && objective != Objective::Feasibility)
        || instance_.number_of_bin_types() < 2)
        return dominated;
    for (BinTypeId i = 0; i < instance_.number_of_bin_types(); ++i) {
        const BinType& bin = instance_.bin_type(i);
        // A bin type that must be used, carries fixed items or can earn through a penalty is never
        // dropped.
        if (bin.copies_min != 0 || !bin.fixed_items.empty() || has_negative_penalty(bin))
            continue;
        for (BinTypeId k = 0; k < instance_.number_of_bin_types(); ++k) {
            const BinType& other = instance_.bin_type(k);
            // Skipping types already dropped keeps two equal bin types from eliminating each
            // other: type 0 goes in favour of type 1, and type 1 then stays.
            if (k == i || dominated[at(k)])
                continue;
            // The replacement must not run out: it needs its own mandatory copies plus one bin per
            // item, or no limit at all.
            if (other.copies >= 0 && other.copies < other.copies_min + instance_.number_of_items())
                continue;
            if (other.length < bin.length || other.cost > bin.cost || other.maximum_weight < bin.maximum_weight
                || !other.fixed_items.empty() || !other.resources.empty())
                continue;
            const bool accepts_all = std::all_of(bin.eligibility_ids.begin(), bin.eligibility_ids.end(), [&other](EligibilityId id) {
                return std::find(other.eligibility_ids.begin(), other.eligibility_ids.end(), id) != other.eligibility_ids.end();
            });
            if (accepts_all) {
                dominated[at(i)] = true;
                break;
            }
        }
    }
    return dominated;
}

void Reduction::build_reduced_instance(const std::vector<bool>& dominated)
{
    InstanceBuilder builder;
    builder.set_objective(instance_.objective());
    builder.set_weight_tolerance(instance_.weight_tolerance());
    builder.set_feasibility_callback(instance_.feasibility_callback());

    // Merged types count as remaining, since their copies still have to be packed through the type
    // that took them in.
    bool items_remain = false;
    for (const WorkingItemType& working : items_)
        items_remain = items_remain || !working.removed || working.merged_into != -1;
    const std::int64_t fixed_bins = number_of_fixed_bins();
    for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
        if (dominated[at(bin_type_id)])
            continue;
        const BinTypeId copy = builder.add_bin_type(instance_, bin_type_id);
        bin_type_ids_.push_back(bin_type_id);
        const BinCount copies = instance_.bin_type(bin_type_id).copies;
        // Reservations exist only with a single bin type, so the fixed bins are subtracted once.
        // With 5 copies and 3 fixed, 2 are left.
        if (fixed_bins > 0 && copies >= 0) {
            if (copies - fixed_bins > 0)
                builder.set_bin_type_copies(copy, copies - fixed_bins);
            else if (items_remain)
                infeasible_ = true;
        }
    }

    // The item types merged into each one, in one pass: a scan of all types per kept type
    // would be quadratic, seconds at 100,000 types.
    std::vector<std::vector<ItemTypeId>> merged_into(items_.size());
    // Read in id order, so sources are listed by rising id; unreduce_solution consumes them from
    // the back.
    for (ItemTypeId l = 0; l < instance_.number_of_item_types(); ++l)
        if (item(l).merged_into != -1)
            merged_into[at(item(l).merged_into)].push_back(l);
    for (ItemTypeId k = 0; k < instance_.number_of_item_types(); ++k) {
        if (item(k).removed)
            continue;
        ItemCount copies = item(k).copies;
        ItemCount mandatory = mandatory_copies(k, copies);
        std::vector<Source> sources;
        // Sources without copies are left out. unreduce_solution draws on the last source and
        // drops it when its count reaches exactly 0, so an empty entry would go negative and stay.
        if (copies >= 1)
            sources.push_back({k, copies});
        for (const ItemTypeId l : merged_into[at(k)]) {
            const ItemCount merged = item(l).copies;
            copies += merged;
            mandatory += mandatory_copies(l, merged);
            if (merged > 0)
                sources.push_back({l, merged});
        }
        const ItemTypeId copy = builder.add_item_type(instance_, k);
        // The working values replace those of the given instance. The sources are appended in the
        // same order as the types, so that the reduced id is the index into `item_type_sources_`.
        builder.set_item_type_length(copy, item(k).length);
        builder.set_item_type_copies(copy, copies);
        builder.set_item_type_copies_min(copy, mandatory);
        item_type_sources_.push_back(std::move(sources));
    }
    reduced_instance_ = builder.build();
}

}  // namespace packing::onedimensional
