/*
 * Presents a solution's stored statistics as a JSON object and as a text report whose tables grow
 * with the verbosity level. Both read the totals that update_indicators left behind and derive
 * only the waste figures from them. The rows describe one copy of each bin, while the totals count
 * all copies.
 */
#include "rectangle/onedimensional/solution.hpp"

#include "rectangle/onedimensional/detail/report_table.hpp"
#include "rectangle/packing/ratio.hpp"

#include <ios>

namespace packing::onedimensional {

nlohmann::json Solution::to_json() const
{
    // The two percentages are written as fractions, so a quarter wasted is 0.25 here and 25 in the
    // text report. The feasibility flags are not part of the object.
    return nlohmann::json{
        {"NumberOfItems", number_of_items_},
        {"ItemLength", item_length_},
        {"ItemNestedLength", item_nested_length_},
        {"ItemProfit", profit_},
        {"NumberOfBins", number_of_bins_},
        {"BinLength", bin_length_},
        {"BinCost", cost_},
        {"Waste", waste()},
        {"WastePercentage", waste_percentage()},
        {"FullWaste", full_waste()},
        {"FullWastePercentage", full_waste_percentage()},
    };
}

std::ostream& Solution::format(std::ostream& os, int verbosity_level) const
{
    if (verbosity_level < 1)
        return os;
    const Instance& instance = this->instance();
    // The first five figures are paired with the instance's totals, to show how much of the items
    // and bins the solution uses.
    os << "Number of items:  " << RatioI{number_of_items_, instance.number_of_items()} << std::endl
       << "Item length:      "
       << RatioD{static_cast<double>(item_length_), static_cast<double>(instance.total_item_length())} << std::endl
       << "Item profit:      " << RatioD{profit_, instance.total_item_profit()} << std::endl
       << "Number of bins:   " << RatioI{number_of_bins_, instance.number_of_bins()} << std::endl
       << "Bin length:       " << RatioI{bin_length_, instance.total_bin_length()} << std::endl
       << "Bin cost:         " << cost_ << std::endl
       << "Waste:            " << waste() << std::endl
       << "Waste (%):        " << 100 * waste_percentage() << std::endl
       << "Full waste:       " << full_waste() << std::endl
       << "Full waste (%):   " << 100 * full_waste_percentage() << std::endl;
    if (verbosity_level < 2)
        return os;

    using detail::write_headings;
    using detail::write_row;
    os << std::right;
    write_headings(os, {"Bin", "Type", "Copies", "Length", "Weight", "# items"});
    for (BinPos bin_pos = 0; bin_pos < number_of_different_bins(); ++bin_pos) {
        const SolutionBin& bin = this->bin(bin_pos);
        // One row stands for all identical copies; length and weight are those of a single copy.
        write_row(os, bin_pos, bin.bin_type_id, bin.copies, bin.length, bin.weight, bin.items.size());
    }
    if (verbosity_level < 3)
        return os;

    os << std::right;
    write_headings(os, {"Bin", "Item", "X", "Length", "Weight"}, {"---", "----", "-", "-------", "-------"});
    for (BinPos bin_pos = 0; bin_pos < number_of_different_bins(); ++bin_pos) {
        // Items of a bin with several copies are listed once, at their start within the bin.
        for (const SolutionItem& item : bin(bin_pos).items) {
            const ItemType& item_type = instance.item_type(item.item_type_id);
            write_row(os, bin_pos, item.item_type_id, item.start, item_type.length, item_type.weight);
        }
    }
    os << std::right;
    write_headings(os, {"Item type", "Length", "Weight", "Copies"});
    // Goes through the instance's item types, so a type that was not packed still gets a row, with
    // 0 copies. Bin copies count here: 2 items of a type in a bin with 3 copies show as 6.
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item_type = instance.item_type(item_type_id);
        write_row(os, item_type_id, item_type.length, item_type.weight, item_copies(item_type_id));
    }
    return os;
}

}  // namespace packing::onedimensional
