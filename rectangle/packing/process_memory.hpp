#pragma once

#include <cstdint>

namespace packing {

// Resident memory of this process in bytes; 0 when it cannot be read.
std::uint64_t process_working_set_bytes();

}  // namespace packing
