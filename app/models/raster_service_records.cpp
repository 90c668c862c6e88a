/*
 * Binds the members of the raster service records to their JSON keys, one layout table for each
 * record, used when a record is read or written. The std::type_identity argument carries no data;
 * its type picks the overload, so each record finds its own table. Each table is a function-local
 * static: it is built on the first call and handed out by reference afterwards. The order of the
 * fields matters, because a record given as an array is matched by position.
 */
#include "app/models/raster_service_records.hpp"

#include "app/models/record_fields.hpp"
#include "app/models/record_writer.hpp"

namespace brennholt::models {
namespace {
// Strict records reject a key they do not declare, as polygon_preflight does with closed.
constexpr Strictness kStrict = Strictness::strict;
}

const RecordLayout& record_layout(std::type_identity<PatternPair>) {
  using R = PatternPair;
  // Lenient, so an extra key such as label is skipped. Errors call the record Pair. The array form
  // needs all ten places, with contact and score present even when they are null.
  static const RecordLayout layout = describe_record<R>(
      "Pair", Strictness::lenient, required<&R::angle>("angle"), required<&R::dx>("dx"), required<&R::dy>("dy"),
      required<&R::dcx>("dcx"), required<&R::dcy>("dcy"), required<&R::density>("density"),
      required<&R::inter>("inter"), required<&R::prec>("prec"), optional<&R::contact>("contact"),
      optional<&R::score>("score"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<ProxyPolygon>) {
  using R = ProxyPolygon;
  static const RecordLayout layout = describe_record<R>(
      "ProxyPolygon", kStrict, required<&R::points>("points"), required<&R::min_x>("minX"),
      required<&R::min_y>("minY"), required<&R::components, Usize>("components"), required<&R::used_hull>("usedHull"));
  return layout;
}

std::string write_proxy_polygon(const std::optional<ProxyPolygon>& polygon) { return write_json(polygon); }

namespace gap_audit {

const RecordLayout& record_layout(std::type_identity<Placement>) {
  // The Usize reader turns a negative rootIndex into a read error, so -1 never wraps to a huge
  // index.
  static const RecordLayout layout = describe_record<Placement>(
      "Placement", kStrict, required<&Placement::points>("points"),
      required<&Placement::root_index, Usize>("rootIndex"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::placed>("placed"), required<&R::target>("target"),
      required<&R::margin>("margin"), required<&R::boundary_offset>("boundaryOffset"),
      required<&R::strip_height>("stripHeight"));
  return layout;
}

}  // namespace gap_audit

namespace copy_identity {

const RecordLayout& record_layout(std::type_identity<Shape>) {
  // A missing cyclic keeps the member's initial value, false, and the array form may stop after
  // points. An explicit null is an error, since a defaulted field still expects its own kind.
  static const RecordLayout layout =
      describe_record<Shape>("Shape", kStrict, required<&Shape::roles>("roles"), required<&Shape::points>("points"),
                             defaulted<&Shape::cyclic>("cyclic"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::shapes>("shapes"));
  return layout;
}

}  // namespace copy_identity

namespace polygon_preflight {

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::points>("points"));
  return layout;
}

}  // namespace polygon_preflight

namespace common_axis {

std::span<const std::string_view> enum_names(std::type_identity<Mode>) {
  // The returned span points into this array, so the array must be static to outlive the call.
  // Names match with case, and an unknown name is answered with this list in this order.
  static constexpr std::array<std::string_view, 4> names = {"coarse", "fine", "continuous", "winner"};
  return names;
}

const RecordLayout& record_layout(std::type_identity<Record>) {
  // An object may leave density out, but an array must hold a third element: [0, 1, null] reads
  // and [0, 10] does not.
  static const RecordLayout layout =
      describe_record<Record>("Record", kStrict, required<&Record::phi>("phi"), required<&Record::width>("width"),
                              optional<&Record::density>("density"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::mode>("mode"), required<&Request::all>("all"),
                               required<&Request::first>("first"), required<&Request::records>("records"));
  return layout;
}

}  // namespace common_axis

}  // namespace brennholt::models
