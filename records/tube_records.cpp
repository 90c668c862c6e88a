/*
 * Ties the JSON keys of the tube packing records to their C++ members. Each layout is a
 * function-local static: built on the first call, then shared by reference for reading and
 * writing.
 */
#include "records/tube_records.hpp"

#include "records/record_fields.hpp"

namespace brennholt::models::tube_pack {

// The order of the fields is also the order of values when the record comes as an array, so `[[1],
// -6000, 3, 5, [-1], 0]` puts -6000 into `stock`.
const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout = describe_record<Request>(
      "Request", Strictness::strict, required<&Request::lengths>("lengths"), required<&Request::stock>("stock"),
      required<&Request::kerf>("kerf"), required<&Request::trim>("trim"), required<&Request::remnants>("remnants"),
      required<&Request::min_remnant>("minRemnant"));
  return layout;
}

// `indices` names its kind because std::size_t has no default one.
const RecordLayout& record_layout(std::type_identity<TubeBar>) {
  static const RecordLayout layout = describe_record<TubeBar>(
      "TubeBar", Strictness::strict, required<&TubeBar::stock_length>("stockLength"),
      required<&TubeBar::is_remnant>("isRemnant"), required<&TubeBar::indices, ListOf<Usize>>("indices"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<TubePlan>) {
  static const RecordLayout layout =
      describe_record<TubePlan>("TubePlan", Strictness::strict, required<&TubePlan::bars>("bars"),
                                required<&TubePlan::unplaced, ListOf<Usize>>("unplaced"));
  return layout;
}

}  // namespace brennholt::models::tube_pack
