#pragma once

#include "rectangle/opttools/parameters.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace packing {

// Parameters of a packing algorithm on one instance type: the common settings plus the
// callback through which the algorithm reports every new best solution and improved bound.
// None of the added members is printed or serialised.
template <typename Instance, typename Solution, typename Output>
class Parameters : public opttools::Parameters {
public:
    using NewSolutionCallback = std::function<void(const Output&)>;

    // Copied with the parameters; no algorithm of this engine reads it.
    std::int64_t extra_count = 1;
    // Called under the formatter's lock, one call at a time; must not call back into it.
    NewSolutionCallback new_solution_callback = [](const Output&) {};
    // When not empty, the tree searches write their search trees as JSON files named after it.
    std::string json_search_tree_path;
    // Copied with the parameters; no algorithm of this engine reads it.
    std::string extra_path;
};

}  // namespace packing
