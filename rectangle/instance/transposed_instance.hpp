#pragma once

#include "rectangle/instance/instance.hpp"

namespace packing::rectangle {

// The same instance with x and y exchanged everywhere, for searches that fill bins along y.
// Every id (bin type, item type, defect, resource, consumption entry) stays the same.
// Not carried over: the feasibility callback and the fixed items.
Instance build_transposed_instance(const Instance& instance);

}  // namespace packing::rectangle
