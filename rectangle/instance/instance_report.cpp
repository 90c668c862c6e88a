/*
 * Prints an instance as text in up to two stages chosen by the verbosity level: nothing at zero or
 * below, a block of totals at one, and tables of bin types, eligibility, defects and item types
 * from two on. The tables share one fixed cell width between headings and rows, so the columns
 * line up as long as both give the same number of cells in the same order.
 */
#include "rectangle/instance/instance.hpp"

#include <iomanip>
#include <initializer_list>
#include <string_view>

namespace packing::rectangle {
namespace {

// The longest heading, "Eligibility", has 11 characters, so a space remains before it. A longer
// cell is not cut: it pushes the rest of its row to the right.
constexpr int kCellWidth = 12;

// One table line: every cell right-aligned in the cell width, no other separator.
template <typename... Cells>
void write_row(std::ostream& os, const Cells&... cells)
{
    ((os << std::right << std::setw(kCellWidth) << cells), ...);
    os << '\n';
}

// Writes three lines: an empty one that separates the tables, the headings, and a dash under each
// heading character. The width is set again for each cell because a stream drops it after one
// output.
void write_headings(std::ostream& os, std::initializer_list<std::string_view> headings)
{
    os << '\n';
    for (std::string_view heading : headings)
        os << std::right << std::setw(kCellWidth) << heading;
    os << '\n';
    for (std::string_view heading : headings)
        os << std::right << std::setw(kCellWidth) << std::string(heading.size(), '-');
    os << '\n';
}

}  // namespace

// Returns the stream it was given at each level, so calls can be chained.
std::ostream& Instance::format(std::ostream& os, int verbosity_level) const
{
    if (verbosity_level <= 0)
        return os;

    // Converted to double so that the means keep their fractions, and so that an instance without
    // items does not divide by an integer zero.
    const double items = static_cast<double>(number_of_items_);
    os << "Objective:             " << objective_ << '\n';
    // Adds a line to the totals for this objective alone; otherwise the block has 20 lines.
    if (objective_ == Objective::BinPackingWithLeftovers)
        os << "Leftover mode:         " << leftover_mode_ << '\n';
    os << "Number of item types:  " << number_of_item_types() << '\n'
       << "Number of items:       " << number_of_items_ << '\n'
       << "Number of bin types:   " << number_of_bin_types() << '\n'
       << "Number of bins:        " << number_of_bins() << '\n'
       << "Number of groups:      " << number_of_groups() << '\n'
       << "Number of defects:     " << number_of_defects_ << '\n'
       << "Unloading constraint:  " << unloading_constraint_ << '\n'
       << "Total item area:       " << total_item_area_ << '\n'
       << "Mean item width:       " << static_cast<double>(total_item_width_) / items << '\n'
       << "Mean item height:      " << static_cast<double>(total_item_height_) / items << '\n'
       << "Smallest item width:   " << smallest_item_width_ << '\n'
       << "Smallest item height:  " << smallest_item_height_ << '\n'
       << "Total item profit:     " << total_item_profit_ << '\n'
       << "Largest item profit:   " << largest_item_profit_ << '\n'
       << "Total item weight:     " << total_item_weight_ << '\n'
       << "Largest item copies:   " << largest_item_copies_ << '\n'
       << "Total bin area:        " << total_bin_area_ << '\n'
       << "Total bin weight:      " << total_bin_weight_ << '\n'
       << "Largest bin cost:      " << largest_bin_cost_ << '\n';

    if (verbosity_level < 2)
        return os;

    write_headings(os, {"Bin type", "Width", "Height", "Cost", "Copies", "Copies min", "Weight"});
    for (BinTypeId bin_type_id = 0; bin_type_id < number_of_bin_types(); ++bin_type_id) {
        const BinType& bin = bin_type(bin_type_id);
        write_row(os, bin_type_id, bin.rect.x, bin.rect.y, bin.cost, bin.copies, bin.copies_min, bin.maximum_weight);
    }

    // One row per pair of bin type and id: two ids give two rows, none gives no row. The headings
    // appear even when the table stays empty.
    write_headings(os, {"Bin type", "Eligibility"});
    for (BinTypeId bin_type_id = 0; bin_type_id < number_of_bin_types(); ++bin_type_id)
        for (const EligibilityId eligibility_id : bin_type(bin_type_id).eligibility_ids)
            write_row(os, bin_type_id, eligibility_id);

    // Unlike the eligibility table, this one is left out entirely when there is nothing to list.
    if (number_of_defects_ > 0) {
        // "width" is lower case beside "Height": the report has always printed it so.
        write_headings(os, {"Defect", "Bin type", "X", "Y", "width", "Height"});
        for (BinTypeId bin_type_id = 0; bin_type_id < number_of_bin_types(); ++bin_type_id) {
            const auto& defects = bin_type(bin_type_id).defects;
            // The first column is the position within the bin type, so it starts again at 0 for
            // the next one and identifies a defect only together with the second column.
            for (std::size_t position = 0; position < defects.size(); ++position) {
                const Defect& defect = defects[position];
                write_row(os, position, bin_type_id, defect.pos.x, defect.pos.y, defect.rect.x, defect.rect.y);
            }
        }
    }

    write_headings(os, {"Item type", "Width", "Height", "Profit", "Copies", "Oriented", "Group id", "Weight",
                        "Eligibility"});
    for (ItemTypeId item_type_id = 0; item_type_id < number_of_item_types(); ++item_type_id) {
        const ItemType& item = item_type(item_type_id);
        write_row(os, item_type_id, item.rect.x, item.rect.y, item.profit, item.copies, item.oriented ? 1 : 0,
                  item.group_id, item.weight, item.eligibility_id);
    }
    return os;
}

}  // namespace packing::rectangle
