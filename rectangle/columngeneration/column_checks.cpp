/*
 * Validates columns against the model and throws with a printed report at the first fault found.
 */
#include "rectangle/columngeneration/column_checks.hpp"

#include "rectangle/columngeneration/model.hpp"

#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace columngeneration {
namespace {

// The column's own stream operator supplies the middle of the message, between the title and the
// reason.
[[noreturn]] void fail(const std::string& title, const Column& column, const std::string& reason)
{
    std::ostringstream message;
    message << title << std::endl << "Column:" << std::endl << column << std::endl << reason << std::endl;
    throw std::runtime_error(message.str());
}

}  // namespace

void check_column(const Model& model, const Column& column)
{
    // The signed count lets negative indices be caught: with 3 rows, 0 to 2 pass while -1 and 3
    // fail.
    const auto number_of_rows = static_cast<std::int64_t>(model.rows.size());
    for (const auto& [row, coefficient] : column.elements)
        if (row < 0 || row >= number_of_rows)
            fail("Column check failed.", column, "Invalid row index.");
}

void check_generated_column(const Model& model, const Column& column)
{
    // Written so that a NaN bound fails too.
    if (!(column.lower_bound == 0))
        fail("Generated column check failed.", column, "A generated column must have a zero lower bound.");
    if (!(column.upper_bound == std::numeric_limits<double>::infinity()))
        fail("Generated column check failed.", column, "A generated column must have an infinite upper bound.");
    // Comes last, so a column with a bad bound and a bad row is reported for its bound.
    check_column(model, column);
}

}  // namespace columngeneration
