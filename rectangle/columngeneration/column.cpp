/*
 * Writes a column as a text report, walking its elements twice to give two parallel lines.
 */
#include "rectangle/columngeneration/column.hpp"

namespace columngeneration {

std::ostream& operator<<(std::ostream& os, const Column& column)
{
    os << "name: " << column.name << std::endl;
    os << "objective coefficient: " << column.objective_coefficient << std::endl;
    os << "lower bound: " << column.lower_bound << std::endl;
    os << "upper bound: " << column.upper_bound << std::endl;
    os << "row indices:";
    for (const auto& [row, coefficient] : column.elements)
        os << " " << row;
    os << std::endl;
    // Elements (3, 1) and (5, 2) give "row indices: 3 5" and "row coefficients: 1 2".
    os << "row coefficients:";
    for (const auto& [row, coefficient] : column.elements)
        os << " " << coefficient;
    return os;
}

}  // namespace columngeneration
