/*
 * Renders a solution's stored statistics as a JSON object and as a text report whose detail grows
 * with the verbosity level. Both read the totals kept by update_indicators and compute only ratios
 * here. The text tables share one cell width between headings and rows, which is what keeps their
 * columns aligned.
 */
#include "rectangle/packing/ratio.hpp"
#include "rectangle/solution/solution.hpp"

#include <iomanip>
#include <initializer_list>
#include <string_view>

namespace packing::rectangle {
namespace {

constexpr int kCellWidth = 12;

// The width applies to a single insertion, so the fold sets it again for each cell. A value longer
// than the width is not cut and pushes the rest of its row to the right.
template <typename... Cells>
void write_row(std::ostream& os, const Cells&... cells)
{
    ((os << std::right << std::setw(kCellWidth) << cells), ...);
    os << std::endl;
}

// Starts with an empty line to part the table from the text above. Both lists need one entry per
// column, in the order in which write_row gets its cells.
void write_headings(std::ostream& os, std::initializer_list<std::string_view> headings,
                    std::initializer_list<std::string_view> rules)
{
    os << std::endl;
    for (std::string_view heading : headings)
        os << std::right << std::setw(kCellWidth) << heading;
    os << std::endl;
    for (std::string_view rule : rules)
        os << std::right << std::setw(kCellWidth) << rule;
    os << std::endl;
}

}  // namespace

nlohmann::json Solution::to_json() const
{
    // A list made up only of pairs that start with a string becomes a JSON object, not an array.
    // The two percentage entries are fractions, so a quarter wasted is 0.25 here and 25 in the
    // text report.
    return nlohmann::json{
        {"NumberOfItems", number_of_items_},
        {"ItemArea", item_area_},
        {"ItemWeight", item_weight_},
        {"ItemProfit", profit_},
        {"NumberOfBins", number_of_bins_},
        {"BinArea", bin_area_},
        {"BinWeight", bin_weight_},
        {"BinCost", cost_},
        {"Waste", waste()},
        {"WastePercentage", waste_percentage()},
        {"FullWaste", full_waste()},
        {"FullWastePercentage", full_waste_percentage()},
        {"AreaLoad", static_cast<double>(item_area_) / static_cast<double>(instance().total_bin_area())},
        {"WeightLoad", item_weight_ / instance().total_bin_weight()},
        {"XMax", x_max_},
        {"YMax", y_max_},
        {"LeftoverValue", leftover_value_},
    };
}

std::ostream& Solution::format(std::ostream& os, int verbosity_level) const
{
    // Negative levels are silent too. The later level tests use >=, so level 3 prints the
    // statistics and the bin table as well.
    if (verbosity_level <= 0)
        return os;
    const Instance& instance = this->instance();
    os << "Number of items:  " << RatioI{number_of_items_, instance.number_of_items()} << std::endl
       << "Item area:        " << RatioI{item_area_, instance.total_item_area()} << std::endl
       << "Item weight:      " << RatioD{item_weight_, instance.total_item_weight()} << std::endl
       << "Item profit:      " << RatioD{profit_, instance.total_item_profit()} << std::endl
       << "Number of bins:   " << RatioI{number_of_bins_, instance.number_of_bins()} << std::endl
       << "Bin area:         " << RatioI{bin_area_, instance.total_bin_area()} << std::endl
       << "Bin weight:       " << RatioD{bin_weight_, instance.total_bin_weight()} << std::endl
       << "Bin cost:         " << cost_ << std::endl
       << "Waste:            " << waste() << std::endl
       << "Waste (%):        " << 100 * waste_percentage() << std::endl
       << "Full waste:       " << full_waste() << std::endl
       << "Full waste (%):   " << 100 * full_waste_percentage() << std::endl
       << "Area load:        " << static_cast<double>(item_area_) / static_cast<double>(instance.total_bin_area())
       << std::endl
       << "Weight load:      " << item_weight_ / instance.total_bin_weight() << std::endl
       << "X max:            " << x_max_ << std::endl
       << "Y max:            " << y_max_ << std::endl
       << "Leftover value:   " << leftover_value_ << std::endl;

    if (verbosity_level >= 2) {
        write_headings(os, {"Bin", "Type", "Copies", "Weight", "# items"}, {"---", "----", "------", "------", "-------"});
        for (BinPos bin_pos = 0; bin_pos < number_of_different_bins(); ++bin_pos) {
            const SolutionBin& bin = this->bin(bin_pos);
            // Entry 0 of the weights covers items of all groups, so it is the load of one copy of
            // the bin. The vector is empty when the instance has no groups, and front would then
            // be undefined.
            write_row(os, bin_pos, bin.bin_type_id, bin.copies, bin.weight.empty() ? 0.0 : bin.weight.front(),
                      bin.items.size());
        }
    }

    if (verbosity_level >= 3) {
        write_headings(os, {"Bin", "Item", "Rotate", "X", "Y", "Width", "Height", "Weight"},
                       {"---", "----", "------", "-", "-", "-----", "-------", "-------"});
        for (BinPos bin_pos = 0; bin_pos < number_of_different_bins(); ++bin_pos)
            for (const SolutionItem& placed : bin(bin_pos).items) {
                const ItemType& item = instance.item_type(placed.item_type_id);
                // Width and height are the type's own sides even when the item is turned. A 30 by
                // 10 item with Rotate 1 still shows 30 and 10, while the certificate writes 10 and
                // 30. A bin with several copies lists its items once.
                write_row(os, bin_pos, placed.item_type_id, placed.rotate ? 1 : 0, placed.bl_corner.x,
                          placed.bl_corner.y, item.rect.x, item.rect.y, item.weight);
            }
        write_headings(os, {"Item type", "X", "Y", "Weight", "Copies"}, {"---------", "-", "-", "------", "------"});
        // Types that were never placed are listed too, with 0 copies. The count includes bin
        // copies: one placement in a bin with 3 copies shows 3.
        for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
            const ItemType& item = instance.item_type(item_type_id);
            write_row(os, item_type_id, item.rect.x, item.rect.y, item.weight, item_copies(item_type_id));
        }
    }
    return os;
}

}  // namespace packing::rectangle
