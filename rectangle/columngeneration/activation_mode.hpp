#pragma once

#include <cstdint>
#include <ostream>

namespace columngeneration {

// When a part of column generation runs: never, in the first round only, or always.
enum class ActivationMode : std::int32_t {
    Never = 0,
    Initial = 1,
    Always = 2,
};

// "Never", "Initial" or "Always"; nothing for another value.
std::ostream& operator<<(std::ostream& os, ActivationMode activation_mode);

}  // namespace columngeneration
