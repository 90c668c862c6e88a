#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace packing {

// A label left-aligned in a field of `width` characters, leaving the stream's flags alone.
void write_label(std::ostream& os, std::string_view label, int width);

// "Primal bound: ", "Dual bound: " and "Gap: " (in percent of the primal value) lines of the
// final statistics, labels `width` characters wide.
void print_bounds(std::ostream& os, int width, double primal, double dual);
void print_bounds(std::ostream& os, int width, std::int64_t primal, std::int64_t dual);

}  // namespace packing
