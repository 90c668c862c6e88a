#pragma once
// Counts the bytes the process holds on the heap, and the most it held since a reset,
// by replacing the global allocation functions of the benchmark program.

#include <cstddef>

namespace brennholt::bench {

std::size_t heap_in_use();
// Starts a new peak at the bytes in use now.
void reset_heap_peak();
std::size_t heap_peak();

}  // namespace brennholt::bench
