#pragma once

#include <cstdint>

namespace packing::rectangle {

// Identifies a guide of the rectangle tree search: the order in which a beam keeps its nodes.
using GuideId = std::int16_t;

}  // namespace packing::rectangle
