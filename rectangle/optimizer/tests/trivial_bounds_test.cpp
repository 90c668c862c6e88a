/*
 * Runs the trivial bounds on small JSON instances and compares the results with values worked out
 * by hand. A helper gives each instance its own output and formatter, lets the update write
 * through the formatter, and then reads back the bound that belongs to the instance's objective.
 * Integer and floating-point bounds both come back as double, so one table of cases can cover all
 * the tested objectives.
 */
#include "rectangle/optimizer/trivial_bounds.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;

// Stands for "no bound was set". NaN compares unequal even to itself, so it has to be tested with
// `std::isnan`.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The bound of the instance's objective after the trivial bounds, as a double.
double trivial_bound(const Instance& instance)
{
    OptimizeParameters parameters;
    // Messages go to standard output by default; level 0 keeps them out of the test log.
    parameters.verbosity_level = 0;
    // A new output for each call, so a bound read below cannot be left over from an earlier case.
    Output output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    update_trivial_bounds(instance, formatter);
    switch (instance.objective()) {
    case Objective::Knapsack:
        return output.knapsack_bound;
    case Objective::BinPacking:
        return static_cast<double>(output.bin_packing_bound);
    case Objective::OpenDimensionX:
        return static_cast<double>(output.open_dimension_x_bound);
    case Objective::OpenDimensionY:
        return static_cast<double>(output.open_dimension_y_bound);
    // The update does nothing for this objective, so the value returned is the one the output held
    // before it.
    case Objective::VariableSizedBinPacking:
        return output.variable_sized_bin_packing_bound;
    default:
        // An objective without a trivial bound must leave both of these as they started, 0 bins
        // and infinite profit. If either has moved, the result is 0.0 instead of NaN, and a case
        // that expects `kNone` fails.
        return output.bin_packing_bound == 0 && output.knapsack_bound == std::numeric_limits<double>::infinity()
                   ? kNone
                   : 0.0;
    }
}

TEST(RectangleTrivialBounds, ByObjective)
{
    struct Case {
        std::string name;
        std::string instance;
        double expected;
    };
    // Worked values: 5 copies of area 30 exceed the bin's 100, so the profit is 100 / 30 * 6 = 20.
    // At 0.8 profit per unit the 5 x 10 item goes before the one at 0.5, and the 50 units left
    // earn half of 50. Item area 70 takes the bin of 50 first, then two of 10, which makes 3.
    // Along an open x, areas 25 + 70 = 95 over height 10 round up to 10; the 12 long item raises
    // that to 12 unless it may turn and count as 5.
    const std::vector<Case> cases = {
        {"knapsack: three whole items and a third of one", R"({"objective": "knapsack",
            "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 6, "profit": 6, "copies": 5}]})",
         20},
        {"knapsack: densest items first, an item that fits no bin left out", R"({"objective": "knapsack",
            "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 10, "y": 10, "profit": 50},
            {"x": 5, "y": 10, "profit": 40, "copies": 1}, {"x": 11, "y": 1, "profit": 1000, "oriented": true}]})",
         40 + 25},
        {"knapsack: items that lose profit raise no bound", R"({"objective": "knapsack",
            "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 5, "profit": -4, "copies": 2}]})",
         0},
        {"knapsack: negative penalties of penalized resources add to every bin", R"({"objective": "knapsack",
            "bin_types": [{"x": 10, "y": 10, "copies": 2, "resources": [
                {"capacity": 1, "penalize": true, "penalty": -3}, {"capacity": 1, "penalize": false, "penalty": -7},
                {"capacity": 1, "penalize": true, "penalty": 5}]}],
            "item_types": [{"x": 10, "y": 10, "profit": 1}]})",
         1 + 2 * 3},
        {"bin packing: area 250 in bins of 100", R"({"objective": "bin-packing",
            "bin_types": [{"x": 10, "y": 10, "copies": 3}], "item_types": [{"x": 5, "y": 10, "copies": 5}]})",
         3},
        {"bin packing: capped at the copies", R"({"objective": "bin-packing",
            "bin_types": [{"x": 10, "y": 10, "copies": 2}], "item_types": [{"x": 5, "y": 10, "copies": 5}]})",
         2},
        {"bin packing: a large bin type after many small ones", R"({"objective": "bin-packing",
            "bin_types": [{"x": 2, "y": 5, "copies": 5}, {"x": 40, "y": 25, "copies": 1}],
            "item_types": [{"x": 10, "y": 10}]})",
         1},
        {"bin packing: small bins after the large ones run out", R"({"objective": "bin-packing",
            "bin_types": [{"x": 2, "y": 5, "copies": 5}, {"x": 10, "y": 5, "copies": 1}],
            "item_types": [{"x": 10, "y": 7}]})",
         3},
        {"open dimension x: the area over the height", R"({"objective": "open-dimension-x",
            "bin_types": [{"x": 1000, "y": 10}],
            "item_types": [{"x": 5, "y": 5, "oriented": true}, {"x": 7, "y": 10, "oriented": true}]})",
         10},
        {"open dimension x: a long item that may not turn", R"({"objective": "open-dimension-x",
            "bin_types": [{"x": 1000, "y": 10}],
            "item_types": [{"x": 12, "y": 5, "oriented": true}, {"x": 5, "y": 7, "oriented": true}]})",
         12},
        {"open dimension x: a long item that may turn", R"({"objective": "open-dimension-x",
            "bin_types": [{"x": 1000, "y": 10}],
            "item_types": [{"x": 12, "y": 5}, {"x": 5, "y": 7, "oriented": true}]})",
         10},
        {"open dimension y: the area over the width", R"({"objective": "open-dimension-y",
            "bin_types": [{"x": 10, "y": 1000}], "item_types": [{"x": 3, "y": 3, "copies": 7}]})",
         7},
        {"bin packing with leftovers: no trivial bound", R"({"objective": "bin-packing-with-leftovers",
            "bin_types": [{"x": 10, "y": 10, "copies": 3}], "item_types": [{"x": 5, "y": 10, "copies": 5}]})",
         kNone},
    };
    for (const Case& c : cases) {
        const double bound = trivial_bound(read_instance(c.instance));
        // NaN needs its own branch because an equality check against it always fails. The other
        // branch allows a few units of rounding, since quotients such as 100 / 30 are not exact.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(bound)) << c.name << ": " << bound;
        else
            EXPECT_DOUBLE_EQ(bound, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace packing::rectangle
