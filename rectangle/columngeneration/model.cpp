/*
 * Prints a master problem as text, in growing detail with the verbosity level. The summary and the
 * row table come straight from the model's fields, while the linear program is rebuilt row by row
 * from coefficients stored by column. Nothing here changes the model.
 */
#include "rectangle/columngeneration/model.hpp"

#include <cmath>
#include <iomanip>
#include <limits>

namespace columngeneration {
namespace {

// Marks an absent bound by exact comparison, so a large finite bound such as 1e30 is printed as a
// number.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One term of a linear expression: "+ 2.5 x", "- x", or for the first term " 2.5 x", " x".
void write_term(std::ostream& os, double coefficient, const std::string& name, bool first)
{
    if (coefficient == 1) {
        os << (first ? " " : " + ") << name;
    } else if (coefficient == -1) {
        os << " - " << name;
    } else {
        // The sign is written apart from the magnitude, so -2.5 gives " - 2.5 x" and not "+ -2.5
        // x". A leading minus is kept even on the first term.
        os << (coefficient < 0 ? " - " : (first ? " " : " + ")) << std::abs(coefficient) << " " << name;
    }
}

void write_linear_program(std::ostream& os, const Model& model)
{
    os << "- -1 Obj:";
    bool first = true;
    for (const ColumnPtr& column : model.columns) {
        // Skipping before the flag is cleared keeps a plus sign from opening the expression when
        // the leading columns cost 0.
        if (column->objective_coefficient == 0)
            continue;
        write_term(os, column->objective_coefficient, column->name, first);
        first = false;
    }
    os << std::endl;
    for (std::size_t row_id = 0; row_id < model.rows.size(); ++row_id) {
        const Row& row = model.rows[row_id];
        os << "- " << row_id << " " << row.name << ":";
        // The lower bound goes in front only when both bounds are finite: bounds 2 and 5 give "2
        // <= x <= 5", while 2 and infinity give "x >= 2" through the last branch below.
        if (row.upper_bound != kInfinity && row.lower_bound != -kInfinity)
            os << " " << row.lower_bound << " <=";
        first = true;
        for (const ColumnPtr& column : model.columns) {
            // Columns know their rows but not the reverse, so each row scans all elements of the
            // static columns. An entry repeated for one row is printed as separate terms.
            for (const auto& [element_row, coefficient] : column->elements) {
                if (element_row != static_cast<std::int64_t>(row_id) || coefficient == 0)
                    continue;
                write_term(os, coefficient, column->name, first);
                first = false;
            }
        }
        if (row.upper_bound != kInfinity)
            os << " <= " << row.upper_bound << std::endl;
        else
            os << " >= " << row.lower_bound << std::endl;
    }
    os << std::endl;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, ObjectiveSense objective_sense)
{
    switch (objective_sense) {
    case ObjectiveSense::Minimize:
        return os << "Minimize";
    case ObjectiveSense::Maximize:
        return os << "Maximize";
    }
    return os;
}

void Model::format(std::ostream& os, int verbosity_level) const
{
    if (verbosity_level < 1)
        return;
    os << "Objective sense:           " << objective_sense << std::endl
       << "Number of constraints:     " << rows.size() << std::endl
       << "Number of static columns:  " << columns.size() << std::endl;
    if (verbosity_level >= 2) {
        // A width lasts for one output only, hence the repetition. It is also a minimum: a row
        // name over 36 characters shifts the rest of its line.
        os << std::endl
           << std::setw(12) << "Row" << std::setw(36) << "Name" << std::setw(12) << "Lower" << std::setw(12) << "Upper"
           << std::endl
           << std::setw(12) << "---" << std::setw(36) << "-----" << std::setw(12) << "-----" << std::setw(12)
           << "-----" << std::endl;
        for (std::size_t row_id = 0; row_id < rows.size(); ++row_id) {
            const Row& row = rows[row_id];
            os << std::setw(12) << row_id << std::setw(36) << row.name << std::setw(12) << row.lower_bound
               << std::setw(12) << row.upper_bound << std::endl;
        }
    }
    if (verbosity_level >= 3)
        write_linear_program(os, *this);
}

}  // namespace columngeneration
