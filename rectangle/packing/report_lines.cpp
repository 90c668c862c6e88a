/*
 * Writes the padded labels and the primal, dual and gap lines of the final statistics, with one
 * shared template behind the integer and floating-point versions.
 */
#include "rectangle/packing/report_lines.hpp"

#include <cmath>

namespace packing {
namespace {

template <typename Value>
void print_bound_lines(std::ostream& os, int width, Value primal, Value dual, double gap)
{
    write_label(os, "Primal bound: ", width);
    os << primal << std::endl;
    write_label(os, "Dual bound: ", width);
    os << dual << std::endl;
    write_label(os, "Gap: ", width);
    os << gap << "%" << std::endl;
}

// Written as "not equal to 0" so that a NaN primal value divides too.
double gap_percentage(double primal, double dual)
{
    if (primal != 0.0)
        return std::fabs(primal - dual) * 100.0 / std::fabs(primal);
    // A zero primal allows no relative gap, so a differing dual counts as 100 and two zeros as 0.
    return dual != 0.0 ? 100.0 : 0.0;
}

}  // namespace

void write_label(std::ostream& os, std::string_view label, int width)
{
    os << label;
    // A label of `width` characters or more gets no padding and is never cut.
    for (auto length = static_cast<int>(label.size()); length < width; ++length)
        os << ' ';
}

void print_bounds(std::ostream& os, int width, double primal, double dual)
{
    print_bound_lines(os, width, primal, dual, gap_percentage(primal, dual));
}

void print_bounds(std::ostream& os, int width, std::int64_t primal, std::int64_t dual)
{
    // The bounds still print as integers; only the gap uses doubles: 4 and 3 give 1 * 100 / 4 =
    // 25.
    print_bound_lines(os, width, primal, dual, gap_percentage(static_cast<double>(primal), static_cast<double>(dual)));
}

}  // namespace packing
