/*
 * Answers questions about a built instance and prints its report. The fit tests combine length and
 * eligibility, and the profit bounds use them to drop item types that no bin can take. The
 * resource gain is added to those bounds because they count item profits only. Nothing here
 * changes the instance, so the calls need no order among themselves.
 */
#include "rectangle/onedimensional/instance.hpp"

#include "rectangle/onedimensional/detail/report_table.hpp"

#include <algorithm>
#include <limits>

namespace packing::onedimensional {

FeasibilityCallbackResult default_feasibility_callback(const Solution&) { return {}; }

// Compares the full length, not the nested one, since nesting shortens an item only behind another
// in the same bin. Weight, stacking limits and copies are not looked at, so a true result does not
// promise a feasible packing.
bool Instance::item_type_fits(ItemTypeId item_type_id, BinTypeId bin_type_id) const
{
    const ItemType& item = item_type(item_type_id);
    const BinType& bin = bin_type(bin_type_id);
    if (bin.length < item.length)
        return false;
    return item.eligibility_id == -1
           || std::find(bin.eligibility_ids.begin(), bin.eligibility_ids.end(), item.eligibility_id)
                  != bin.eligibility_ids.end();
}

bool Instance::item_type_fits_some_bin_type(ItemTypeId item_type_id) const
{
    for (BinTypeId bin_type_id = 0; bin_type_id < number_of_bin_types(); ++bin_type_id)
        if (item_type_fits(item_type_id, bin_type_id))
            return true;
    return false;
}

bool Instance::has_single_bin_type_with_resources() const
{
    // The count is tested first because `front()` on an empty vector is undefined; without bin
    // types the answer is false.
    return number_of_bin_types() == 1 && !bin_types_.front().resources.empty();
}

bool Instance::has_weight_constraint() const
{
    // Here too the count guards `front()`. An infinite limit can never bind, so the items need no
    // look in that case.
    if (number_of_bin_types() != 1 || bin_types_.front().maximum_weight == std::numeric_limits<double>::infinity())
        return false;
    return std::any_of(item_types_.begin(), item_types_.end(), [](const ItemType& item) { return item.weight != 0; });
}

Length Instance::largest_bin_length() const
{
    Length largest = 0;
    for (const BinType& bin : bin_types_)
        largest = std::max(largest, bin.length);
    return largest;
}

Profit Instance::resource_penalty_gain() const
{
    // With 3 copies of a bin whose penalized resources have penalties -2, -5 and 4, each bin can
    // gain 7 and the total is 21; the positive penalty is ignored, as it could only lower the
    // profit.
    Profit gain = 0;
    for (const BinType& bin : bin_types_) {
        Profit per_bin = 0;
        for (const Resource& resource : bin.resources)
            if (resource.penalize && resource.penalty < 0)
                per_bin -= resource.penalty;
        gain += static_cast<double>(bin.copies) * per_bin;
    }
    return gain;
}

std::ostream& Instance::format(std::ostream& os, int verbosity_level) const
{
    if (verbosity_level < 1)
        return os;
    os << "Objective:             " << objective_ << std::endl
       << "Number of item types:  " << number_of_item_types() << std::endl
       << "Number of items:       " << number_of_items_ << std::endl
       << "Number of bin types:   " << number_of_bin_types() << std::endl
       << "Number of bins:        " << number_of_bins() << std::endl
       << "Total item length:     " << total_item_length_ << std::endl
       << "Total item profit:     " << total_item_profit_ << std::endl
       << "Largest item profit:   " << largest_item_profit_ << std::endl
       << "Largest item copies:   " << largest_item_copies_ << std::endl
       << "Largest bin cost:      " << largest_bin_cost_ << std::endl;
    if (verbosity_level < 2)
        return os;

    using detail::write_headings;
    using detail::write_row;
    // The cells of each row must follow the order of the headings. Columns have no separator, so a
    // heading of 12 characters or more would run into the one before it.
    write_headings(os, {"Bin type", "Length", "Max wght", "Cost", "Copies", "Copies min"});
    for (BinTypeId bin_type_id = 0; bin_type_id < number_of_bin_types(); ++bin_type_id) {
        const BinType& bin = bin_type(bin_type_id);
        write_row(os, bin_type_id, bin.length, bin.maximum_weight, bin.cost, bin.copies, bin.copies_min);
    }
    // One row per pair of bin type and eligibility id; a bin type without any has no row in this
    // table.
    write_headings(os, {"Bin type", "Eligibility"});
    for (BinTypeId bin_type_id = 0; bin_type_id < number_of_bin_types(); ++bin_type_id)
        for (const EligibilityId eligibility_id : bin_type(bin_type_id).eligibility_ids)
            write_row(os, bin_type_id, eligibility_id);
    write_headings(os, {"Item type", "Length", "Weight", "MaxWgtAft", "MaxStck", "Profit", "Copies", "Eligibility"});
    for (ItemTypeId item_type_id = 0; item_type_id < number_of_item_types(); ++item_type_id) {
        const ItemType& item = item_type(item_type_id);
        write_row(os, item_type_id, item.length, item.weight, item.maximum_weight_after, item.maximum_stackability,
                  item.profit, item.copies, item.eligibility_id);
    }
    return os;
}

}  // namespace packing::onedimensional
