#pragma once

#include <cstdint>
#include <ostream>

namespace packing {

// The family of packing problems a formatter reports on; this engine is `Rectangle`.
enum class ProblemType : std::int32_t {
    RectangleGuillotine = 0,
    Rectangle = 1,
    OneDimensional = 2,
    Box = 3,
    BoxStacks = 4,
    Irregular = 5,
};

std::ostream& operator<<(std::ostream& os, ProblemType problem_type);

}  // namespace packing
