#pragma once

#include <initializer_list>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace packing {

// One cell of a formatter's progress table: its text right-aligned in its width.
struct ProgressCell {
    std::string_view text;
    int width;
};

// One row of the progress table, flushed.
inline void write_progress_row(std::ostream& os, std::initializer_list<ProgressCell> cells)
{
    for (const ProgressCell& cell : cells)
        os << std::right << std::setw(cell.width) << cell.text;
    os << std::endl;
}

// Numbers of a progress row go through a string so that the fixed notation never outlives its
// cell; the stream keeps the default notation at the precision of standard output.
inline std::string fixed_text(double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

template <typename Value>
std::string default_text(Value value)
{
    std::ostringstream text;
    text.precision(std::cout.precision());
    text << value;
    return text.str();
}

}  // namespace packing
