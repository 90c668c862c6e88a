/*
 * Turns the data gathered by the builder into a finished one-dimensional packing instance. build()
 * runs a fixed series of passes over the shared instance_: it resolves item copies given as -1,
 * totals the items, expands bin types into single bins, and then fills the lists that link item
 * types, bin types and resources. Later passes read what earlier ones wrote, so their order
 * matters. Counts and lengths are checked in 64-bit arithmetic, and input that breaks a rule is
 * reported by throwing. At the end the instance is moved out and the builder is left empty for the
 * next one.
 */
#include "rectangle/detail/checked_arithmetic.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/opttools/indexed_set.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace packing::onedimensional {
namespace {

using rectangle::detail::checked_add;
using rectangle::detail::checked_multiply;

// Sum of `count` × `value` into `total`; false (and `total` unchanged) when the result leaves
// the 64-bit range.
bool accumulate_product(std::int64_t& total, std::int64_t count, std::int64_t value)
{
    const auto product = checked_multiply(count, value);
    // A failed multiplication skips the addition, so both kinds of overflow end in the same empty
    // result.
    const auto sum = product ? checked_add(total, *product) : std::nullopt;
    if (!sum)
        return false;
    total = *sum;
    return true;
}

// The fewest copies of a length that reach `total` when laid end to end, for total >= 0.
std::int64_t copies_to_reach(std::int64_t total, Length length) { return (total - 1) / length + 1; }

}  // namespace

// Replaces 'copies' == -1 with a number large enough to cover the combined length of the bins.
// With bins of 2 × 10 and 1 × 5 the total is 25, so an item of length 4 gets 24 / 4 + 1 = 7
// copies. The later passes add and compare copies as plain numbers, so no -1 may be left when they
// start.
void InstanceBuilder::resolve_item_types_unlimited_copies()
{
    // The bin total is computed at the first item type that needs it and then reused. The ban on
    // unlimited bins in this method therefore applies only when some item type is unlimited too.
    bool total_known = false;
    Length total_bin_length = 0;
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
        ItemType& item = item_type(item_type_id);
        if (item.copies != -1)
            continue;
        if (instance_.objective_ != Objective::Knapsack)
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("item type {} has unlimited copies ('copies' == -1), which is only "
                                               "allowed with the 'Knapsack' objective.",
                                               item_type_id));
        if (item.length <= 0)
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("item type {} has unlimited copies ('copies' == -1) and an length of 0.",
                                               item_type_id));
        if (!total_known) {
            for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
                const BinType& bin = bin_type(bin_type_id);
                if (bin.copies == -1)
                    throw_invalid_argument(__PRETTY_FUNCTION__,
                                           fmt::format("item type {} has unlimited copies ('copies' == -1), which is "
                                                       "not allowed if bin type {} has unlimited copies too.",
                                                       item_type_id, bin_type_id));
                if (!accumulate_product(total_bin_length, bin.copies, bin.length))
                    throw_invalid_argument(__PRETTY_FUNCTION__,
                                           fmt::format("the total length of the bins exceeds the 64-bit range at "
                                                       "bin type {}.",
                                                       bin_type_id));
            }
            total_known = true;
        }
        const std::int64_t copies = copies_to_reach(total_bin_length, item.length);
        // Compared while still 64 bits wide, before the cast below narrows the value: a tiny item
        // against very long bins can give a huge count.
        if (copies > kMaxNumberOfItems)
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("item type {} has unlimited copies ('copies' == -1) that resolve to {} "
                                               "copies; at most {} items are allowed.",
                                               item_type_id, copies, kMaxNumberOfItems));
        item.copies = static_cast<ItemCount>(copies);
    }
}

// complete_item_types needs resolved copies, complete_bin_types needs the item count for unlimited
// bins, and count_fixed_items needs final bin copies. index_eligible_item_types also checks the
// number of type pairs before index_resource_consumptions allocates one list per pair. The
// signature is handed down so that errors raised in those passes name build(), the method the
// caller knows.
Instance InstanceBuilder::build()
{
    resolve_item_types_unlimited_copies();
    add_pending_precedences();
    complete_item_types(__PRETTY_FUNCTION__);
    complete_bin_types(__PRETTY_FUNCTION__);
    index_eligible_item_types(__PRETTY_FUNCTION__);
    index_resource_consumptions(__PRETTY_FUNCTION__);
    count_fixed_items(__PRETTY_FUNCTION__);

    Instance instance = std::move(instance_);
    // A moved-from object has no dependable contents, so a fresh one takes its place. The id maps
    // go with it, since the ids they hold refer to the instance just handed out.
    instance_ = Instance();
    bin_type_id_map_.clear();
    item_type_id_map_.clear();
    pending_precedences_.clear();
    return instance;
}

// Adds the precedences collected while item types were copied from another instance. Waiting until
// now lets the two ends be copied in either order. If just one end was copied, the other is still
// -1 and the precedence is dropped. Those kept get new positions, so gaps in the source numbering
// disappear.
void InstanceBuilder::add_pending_precedences()
{
    for (const Precedence& precedence : pending_precedences_)
        if (precedence.dominated_item_type_id != -1 && precedence.dominating_item_type_id != -1)
            add_item_type_precedence(precedence.dominated_item_type_id, precedence.dominating_item_type_id);
    pending_precedences_.clear();
}

// Fills in default minimum copies, checks them against the copies, and gathers the item totals and
// maxima. The totals are added to what instance_ already holds, so the pass is meant to run once
// per instance.
void InstanceBuilder::complete_item_types(std::string_view signature)
{
    const bool knapsack = instance_.objective_ == Objective::Knapsack;
    Length longest_bin_length = 0;
    for (const BinType& bin : instance_.bin_types_)
        longest_bin_length = std::max(longest_bin_length, bin.length);

    std::int64_t number_of_items = 0;
    instance_.copies_unbounded_ = true;
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
        ItemType& item = item_type(item_type_id);
        // Here -1 means that no minimum was set. Under Knapsack items may be left out, so it
        // becomes 0; under other objectives every copy has to be packed, so it becomes 'copies'.
        if (item.copies_min == -1)
            item.copies_min = knapsack ? 0 : item.copies;
        if (item.copies_min > item.copies)
            throw_invalid_argument(signature, fmt::format("item type {} has 'copies_min' ({}) > 'copies' ({}).",
                                                          item_type_id, item.copies_min, item.copies));
        if (!knapsack && item.copies_min != item.copies)
            throw_invalid_argument(signature,
                                   fmt::format("item type {} has 'copies_min' ({}) != 'copies' ({}), which is only "
                                               "allowed with the 'Knapsack' objective.",
                                               item_type_id, item.copies_min, item.copies));

        // The limit is tested after each type, so the 64-bit sum never runs far past it, and the
        // narrowing cast further down sees only values within the limit.
        number_of_items += item.copies;
        if (number_of_items > kMaxNumberOfItems)
            throw_invalid_argument(signature,
                                   fmt::format("item type {} brings the number of items to {}; at most {} items are "
                                               "allowed.",
                                               item_type_id, number_of_items, kMaxNumberOfItems));
        if (!accumulate_product(instance_.total_item_length_, item.copies, item.length))
            throw_invalid_argument(signature,
                                   fmt::format("item type {} brings the total item length beyond the 64-bit range; "
                                               "length: {}; copies: {}.",
                                               item_type_id, item.length, item.copies));
        instance_.number_of_items_ = static_cast<ItemCount>(number_of_items);
        instance_.total_item_profit_ += item.copies * item.profit;
        instance_.largest_item_profit_ = std::max(instance_.largest_item_profit_, item.profit);
        instance_.largest_item_copies_ = std::max(instance_.largest_item_copies_, item.copies);

        // Profit per unit of length. The length cannot be 0, because add_item_type and
        // set_item_type_length reject values below 1.
        const auto efficiency = [this](ItemTypeId id) {
            const ItemType& type = item_type(id);
            return type.profit / static_cast<double>(type.length);
        };
        // The -1 test has to come first, as there is no item type to compare with yet. The strict
        // comparison keeps the lowest id among equally efficient types.
        if (instance_.most_efficient_item_type_id_ == -1
            || efficiency(item_type_id) > efficiency(instance_.most_efficient_item_type_id_))
            instance_.most_efficient_item_type_id_ = item_type_id;
        // The flag survives only if each type has enough copies to span the longest bin. For a bin
        // of 100 and an item of 30 that takes 99 / 30 + 1 = 4 copies, so a type with 3 clears it.
        if (item.copies < copies_to_reach(longest_bin_length, item.length))
            instance_.copies_unbounded_ = false;
    }
}

// Settles the copies of each bin type, then lists the bins one by one and derives the weight
// tolerance. It relies on number_of_items_, which complete_item_types has set.
void InstanceBuilder::complete_bin_types(std::string_view signature)
{
    double largest_weight = 0;
    Length running_length = 0;
    for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
        BinType& bin = bin_type(bin_type_id);
        if (instance_.objective_ == Objective::BinPacking && bin.copies_min > 0)
            throw_invalid_argument(signature,
                                   fmt::format("bin type {} has 'copies_min' ({}) > 0, which is not supported for "
                                               "objective 'BinPacking'.",
                                               bin_type_id, bin.copies_min));
        // One bin per item is enough, since a bin in use holds at least one item.
        if (bin.copies == -1)
            bin.copies = instance_.number_of_items_;

        // Counted before anything is allocated for these bins.
        if (bin.copies > kMaxNumberOfBins - instance_.number_of_bins())
            throw_invalid_argument(signature,
                                   fmt::format("bin type {} has {} copies, which brings the number of bins beyond {}.",
                                               bin_type_id, bin.copies, kMaxNumberOfBins));
        if (!accumulate_product(instance_.total_bin_length_, bin.copies, bin.length))
            throw_invalid_argument(signature,
                                   fmt::format("bin type {} brings the total bin length beyond the 64-bit range; "
                                               "length: {}; copies: {}.",
                                               bin_type_id, bin.length, bin.copies));

        // Gives each copy its own bin position, with the length of all bins before it. Two copies
        // of length 10 followed by one of length 5 give type ids 0, 0, 1 and previous lengths 0,
        // 10, 20. The running sum cannot overflow, because the total was checked just above.
        for (BinCount copy = 0; copy < bin.copies; ++copy) {
            instance_.bin_type_ids_.push_back(bin_type_id);
            instance_.previous_bins_length_.push_back(running_length);
            running_length += bin.length;
        }
        instance_.largest_bin_cost_ = std::max(instance_.largest_bin_cost_, bin.cost);
        // An infinite maximum weight means no limit and would make the tolerance infinite as well,
        // so it is left out.
        if (std::isfinite(bin.maximum_weight))
            largest_weight = std::max(largest_weight, bin.maximum_weight);
    }
    // A tolerance of 0 counts as not set. It then scales with the largest finite limit, so 20000
    // gives 0.00002; without such a limit, or if it is 0, the fixed 1e-9 is used.
    if (instance_.weight_tolerance_ == 0)
        instance_.weight_tolerance_ = largest_weight == 0 ? 1e-9 : largest_weight * 1e-9;
}

// Lists for each bin type the item types allowed in it, in ascending id order. An item type with
// eligibility id -1 goes into every bin type; otherwise the bin type has to carry the same id. An
// item type that matches no bin type raises no error here and is simply in none of the lists.
void InstanceBuilder::index_eligible_item_types(std::string_view signature)
{
    // Both factors are widened first so that the product is formed in 64 bits.
    const std::int64_t number_of_pairs =
        std::int64_t{instance_.number_of_bin_types()} * std::int64_t{instance_.number_of_item_types()};
    if (number_of_pairs > kMaxNumberOfTypePairs)
        throw_invalid_argument(signature,
                               fmt::format("the instance has {} bin types and {} item types; at most {} (bin type, "
                                           "item type) pairs are allowed.",
                                           instance_.number_of_bin_types(), instance_.number_of_item_types(),
                                           kMaxNumberOfTypePairs));
    for (BinType& bin : instance_.bin_types_) {
        bin.item_type_ids.clear();
        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
            const EligibilityId eligibility_id = item_type(item_type_id).eligibility_id;
            if (eligibility_id == -1
                || std::find(bin.eligibility_ids.begin(), bin.eligibility_ids.end(), eligibility_id)
                       != bin.eligibility_ids.end())
                bin.item_type_ids.push_back(item_type_id);
        }
    }
}

// Builds the reverse index from an item type to its resource entries, grouped by bin type. If
// resource 1 of bin type 0 has entries for item types 4 and 2, in that order, item type 2 gets {1,
// 1} in its list 0. The second number is a position in 'consumptions', so that vector must not be
// reordered afterwards.
void InstanceBuilder::index_resource_consumptions(std::string_view signature)
{
    const auto number_of_bin_types = static_cast<std::size_t>(instance_.number_of_bin_types());
    // Each item type gets one list per bin type, even if it stays empty, so a bin type id can be
    // used directly as the index.
    for (ItemType& item : instance_.item_types_)
        item.resource_consumptions.assign(number_of_bin_types, {});

    opttools::IndexedSet seen(instance_.number_of_item_types());
    for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
        const BinType& bin = bin_type(bin_type_id);
        for (ResourceId resource_id = 0; resource_id < bin.number_of_resources(); ++resource_id) {
            const auto& consumptions = bin.resources[static_cast<std::size_t>(resource_id)].consumptions;
            // Uniqueness is per resource: the same item type may appear again under another
            // resource.
            seen.clear();
            for (std::size_t position = 0; position < consumptions.size(); ++position) {
                const ItemTypeId item_type_id = consumptions[position].item_type_id;
                if (seen.contains(item_type_id))
                    throw_invalid_argument(signature,
                                           fmt::format("resource {} of bin type {} has more than one consumption "
                                                       "entry for item type {}; 'add_resource_consumption' may only "
                                                       "be called once per (item type, resource) pair.",
                                                       resource_id, bin_type_id, item_type_id));
                // Recorded before the schedule is looked at, so a repeated entry is an error even
                // when its schedule is empty. Entries with an empty schedule are not indexed.
                seen.add(item_type_id);
                if (!consumptions[position].schedule.empty())
                    item_type(item_type_id)
                        .resource_consumptions[static_cast<std::size_t>(bin_type_id)]
                        .push_back({resource_id, static_cast<std::int64_t>(position)});
            }
        }
    }
}

// Adds up how many copies of each item type are already placed by fixed items. It needs final bin
// copies, because -1 is replaced in complete_bin_types.
void InstanceBuilder::count_fixed_items(std::string_view signature)
{
    for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
        const BinType& bin = bin_type(bin_type_id);
        if (bin.fixed_items.empty())
            continue;
        if (bin.copies != bin.copies_min)
            throw_invalid_argument(signature,
                                   fmt::format("bin type {} has fixed items but copies_min ({}) != copies ({}); a bin "
                                               "type with fixed items must be mandatory (copies_min == copies).",
                                               bin_type_id, bin.copies_min, bin.copies));
        // Each copy of the bin holds the full set of fixed items. With 3 copies and an item type
        // listed twice, the count grows by 3 + 3 = 6.
        for (const FixedItem& fixed_item : bin.fixed_items)
            item_type(fixed_item.item_type_id).number_of_fixed_copies += static_cast<ItemCount>(bin.copies);
    }
}

}  // namespace packing::onedimensional
