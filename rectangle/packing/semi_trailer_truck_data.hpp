#pragma once

#include "rectangle/packing/quantities.hpp"

#include <limits>

namespace packing {

// A bin that is the trailer of a semi-trailer truck, whose axle loads the search tests.
// Distances are lengths in the instance's units, weights are doubles.
struct SemiTrailerTruckData {
    bool is_defined = false;  // false: an ordinary bin
    Weight tractor_weight = 0;
    Length front_axle_middle_axle_distance = 0;
    Length front_axle_tractor_gravity_center_distance = 0;
    Length front_axle_harness_distance = 0;
    Weight trailer_weight = 0;
    Length harness_rear_axle_distance = 0;
    Length trailer_gravity_center_rear_axle_distance = 0;
    Length trailer_front_harness_distance = 0;
    Weight rear_axle_maximum_weight = std::numeric_limits<double>::infinity();
    Weight middle_axle_maximum_weight = std::numeric_limits<double>::infinity();

    // Refuses (invalid argument) a defined truck whose axle formulas would divide by zero.
    void check() const;
};

}  // namespace packing
