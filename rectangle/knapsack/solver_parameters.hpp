#pragma once

// The parameters that the knapsack, subset-sum and multiple-choice subset-sum solvers share:
// the common settings (timer, messages) and a callback for every improvement, reported with the
// base settings alone.

#include "rectangle/opttools/parameters.hpp"

#include <functional>

namespace knapsack {

template <typename Output>
class SolverParameters : public opttools::Parameters {
public:
    using NewSolutionCallback = std::function<void(const Output&)>;

    int format_width() const override { return 23; }

    // Called with the output after every improvement of its value or bound.
    NewSolutionCallback new_solution_callback = [](const Output&) {};
};

}  // namespace knapsack
