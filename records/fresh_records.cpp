/*
 * Maps the requests of three commands, one namespace each, to their keys, and lists the names an
 * objective can take. `Request` and `Shape` recur across the namespaces, so the tag type decides
 * which overload answers. Each layout is a static built on the first call and handed out by
 * reference, so it must not become a plain local.
 */
#include "records/fresh_records.hpp"

#include <array>

#include "records/record_fields.hpp"

namespace brennholt::models {
namespace {
// Sits in the unnamed namespace, so the three nested namespaces below share it and other source
// files can't see it.
constexpr Strictness kStrict = Strictness::strict;
}

namespace fullnest_fresh {

std::span<const std::string_view> enum_names(std::type_identity<Objective>) {
  // Must stay static: the returned span only points at this array and would dangle if the array
  // ended with the call.
  static constexpr std::array<std::string_view, 4> names = {"compact", "left", "down", "area"};
  return names;
}

const RecordLayout& record_layout(std::type_identity<Shape>) {
  using R = Shape;
  // The four keys from `labSourceRuns` on are defaulted, so a shape without them is still
  // accepted; `labPad`, `labDW` and `labDH` have to be there.
  static const RecordLayout layout = describe_record<R>(
      "Shape", kStrict, required<&R::x>("x"), required<&R::y>("y"), required<&R::w, Usize>("w"),
      required<&R::h, Usize>("h"), required<&R::lab_pad>("labPad"), required<&R::lab_dw, Usize>("labDW"),
      required<&R::lab_dh, Usize>("labDH"), defaulted<&R::lab_source_runs>("labSourceRuns"),
      defaulted<&R::lab_preserve_holes>("labPreserveHoles"), defaulted<&R::lab_solid_runs>("labSolidRuns"),
      defaulted<&R::lab_dilated_runs>("labDilatedRuns"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Variant>) {
  using R = Variant;
  static const RecordLayout layout =
      describe_record<R>("Variant", kStrict, required<&R::variant_index, U64>("variantIndex"),
                         required<&R::angle>("angle"), required<&R::w>("w"), required<&R::h>("h"),
                         required<&R::parts>("parts"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Item>) {
  static const RecordLayout layout =
      describe_record<Item>("Item", kStrict, required<&Item::item_index, U64>("itemIndex"),
                            required<&Item::area>("area"), required<&Item::variants>("variants"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  // The first seven keys make a complete request; `objective`, `remnantSearch` and `blockedRuns`
  // are defaulted.
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::items>("items"), required<&R::gh>("GH"), required<&R::gw>("GW"),
      required<&R::res_mm>("resMm"), required<&R::gap_px>("gapPx"), required<&R::worker_index, U64>("workerIndex"),
      required<&R::seed>("seed"), defaulted<&R::objective>("objective"),
      defaulted<&R::remnant_search>("remnantSearch"), defaulted<&R::blocked_runs>("blockedRuns"));
  return layout;
}

}  // namespace fullnest_fresh

namespace fullnest_classic {

const RecordLayout& record_layout(std::type_identity<Request>) {
  // There is no fallback for `timeLimit`: the caller has to send it along with the raster.
  static const RecordLayout layout = describe_record<Request>(
      "Request", kStrict, required<&Request::raster>("raster"), required<&Request::time_limit>("timeLimit"));
  return layout;
}

}  // namespace fullnest_classic

namespace finish_obstacles {

const RecordLayout& record_layout(std::type_identity<Shape>) {
  // `w` and `h` go through U64 here, but through Usize in the shape of `fullnest_fresh`.
  static const RecordLayout layout = describe_record<Shape>(
      "Shape", kStrict, required<&Shape::w, U64>("w"), required<&Shape::h, U64>("h"), required<&Shape::x>("x"),
      required<&Shape::y>("y"), required<&Shape::source>("source"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::gw, Usize>("GW"),
                               required<&Request::gh, Usize>("GH"), required<&Request::gap_px>("gapPx"),
                               required<&Request::shapes>("shapes"));
  return layout;
}

}  // namespace finish_obstacles

}  // namespace brennholt::models
