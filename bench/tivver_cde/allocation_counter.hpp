#pragma once
// Counts the calls of the global allocation functions, which this benchmark program replaces,
// so that a benchmark can show that its timed loop allocates nothing.

#include <cstdint>

namespace brennholt::bench {

std::uint64_t allocation_count();

}  // namespace brennholt::bench
