/*
 * Validates a bin type's truck data by throwing an invalid-argument error at the first of two axle
 * distances that is zero or negative.
 */
#include "rectangle/packing/semi_trailer_truck_data.hpp"

#include "rectangle/packing/signed_error.hpp"

namespace packing {

void SemiTrailerTruckData::check() const
{
    // An ordinary bin leaves these distances at their default of 0, so the tests below would
    // reject it.
    if (!is_defined)
        return;
    if (harness_rear_axle_distance <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               "a semi-trailer truck bin type must have a strictly positive "
                               "'harness_rear_axle_distance'.");
    if (front_axle_middle_axle_distance <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               "a semi-trailer truck bin type must have a strictly positive "
                               "'front_axle_middle_axle_distance'.");
}

}  // namespace packing
