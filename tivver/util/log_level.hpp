#pragma once

#include <cstdint>

namespace tivver {

// Log levels from the most to the least severe; a level passes a filter when its number is
// at most the filter's.
enum class LogLevel : std::uint8_t { error = 1, warn = 2, info = 3, debug = 4, trace = 5 };

}  // namespace tivver
