/*
 * Holds the key tables for pattern pairs, proxy polygons, gap audits, copy identity, polygon
 * preflight and the common axis search, and writes three of the answers as JSON text. Answers that
 * may not exist are passed as an optional, lists as a vector, and both go through write_json,
 * which relies on the layouts defined here. PreflightHit serves two answers: its own and the `hit`
 * nested in a NormalizedProxy. PatternPair is the one lenient record; the others refuse undeclared
 * keys.
 */
#include "records/raster_service_records.hpp"

#include "records/record_fields.hpp"
#include "records/record_writer.hpp"

namespace brennholt::models {
namespace {
constexpr Strictness kStrict = Strictness::strict;
}

const RecordLayout& record_layout(std::type_identity<PatternPair>) {
  using R = PatternPair;
  // The layout is named "Pair", not after the C++ type. When unset, contact and score are left out
  // of the written object, so a reader has to test whether the key is there.
  static const RecordLayout layout = describe_record<R>(
      "Pair", Strictness::lenient, required<&R::angle>("angle"), required<&R::dx>("dx"), required<&R::dy>("dy"),
      required<&R::dcx>("dcx"), required<&R::dcy>("dcy"), required<&R::density>("density"),
      required<&R::inter>("inter"), required<&R::pre>("pre"), omitted_when_unset<&R::contact>("contact"),
      omitted_when_unset<&R::score>("score"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<ProxyPolygon>) {
  using R = ProxyPolygon;
  static const RecordLayout layout = describe_record<R>(
      "ProxyPolygon", kStrict, required<&R::points>("points"), required<&R::min_x>("minX"),
      required<&R::min_y>("minY"), required<&R::components, Usize>("components"), required<&R::used_hull>("usedHull"));
  return layout;
}

// An empty optional becomes null, which differs from a polygon object whose points are empty.
std::string write_proxy_polygon(const std::optional<ProxyPolygon>& polygon) { return write_json(polygon); }

namespace proxy_polygon {

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout = describe_record<Request>("Request", kStrict, required<&Request::paths>("paths"),
                                                              required<&Request::cleaned>("cleaned"));
  return layout;
}

}  // namespace proxy_polygon

namespace gap_audit {

const RecordLayout& record_layout(std::type_identity<Placement>) {
  static const RecordLayout layout = describe_record<Placement>(
      "Placement", kStrict, required<&Placement::points>("points"),
      required<&Placement::root_index, Usize>("rootIndex"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  // All five keys are required, so a sender has to state margin and boundaryOffset even when they
  // are 0.
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::placed>("placed"), required<&R::target>("target"),
      required<&R::margin>("margin"), required<&R::boundary_offset>("boundaryOffset"),
      required<&R::strip_height>("stripHeight"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<GapAudit>) {
  using R = GapAudit;
  // `pair` is either null or an array of two unsigned integers. minGap, minBoundary and pair are
  // the keys that may lack a value, so code reading the audit must handle that before it looks at
  // the numbers; checked, gapOk and marginOk are required.
  static const RecordLayout layout = describe_record<R>(
      "GapAudit", kStrict, optional<&R::min_gap>("minGap"), optional<&R::min_boundary>("minBoundary"),
      optional<&R::pair, Nullable<ArrayOf<U64, 2>>>("pair"), required<&R::checked, U64>("checked"),
      required<&R::gap_ok>("gapOk"), required<&R::margin_ok>("marginOk"));
  return layout;
}

}  // namespace gap_audit

namespace copy_identity {

const RecordLayout& record_layout(std::type_identity<Shape>) {
  // `cyclic` may be left out of a shape, while roles and points may not.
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

const RecordLayout& record_layout(std::type_identity<CopyTransform>) {
  using R = CopyTransform;
  // As with prefill::Angle, the angle and its c and s are separate values: whoever fills the
  // record must set the three together, for 180 degrees c to -1 and s to 0.
  static const RecordLayout layout = describe_record<R>(
      "CopyTransform", kStrict, required<&R::base, Usize>("base"), required<&R::angle>("angle"), required<&R::c>("c"),
      required<&R::s>("s"), required<&R::tx>("tx"), required<&R::ty>("ty"), required<&R::error>("error"));
  return layout;
}

// The answer is an array even when no transform was found, so callers check its length and not for
// null.
std::string write_copy_transforms(const std::vector<CopyTransform>& transforms) { return write_json(transforms); }

}  // namespace copy_identity

namespace polygon_preflight {

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::points>("points"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<PreflightHit>) {
  using R = PreflightHit;
  // NormalizedProxy nests this record as `hit`, so renaming a key here changes the proxy normalise
  // answer as well as the preflight answer.
  static const RecordLayout layout =
      describe_record<R>("PreflightHit", kStrict, required<&R::edge_a, Usize>("edgeA"),
                         required<&R::edge_b, Usize>("edgeB"), required<&R::degenerate>("degenerate"));
  return layout;
}

// Null stands for no hit; an object is written only when the optional holds one.
std::string write_preflight_hit(const std::optional<PreflightHit>& hit) { return write_json(hit); }

}  // namespace polygon_preflight

namespace common_axis {

std::span<const std::string_view> enum_names(std::type_identity<Mode>) {
  // The span carries names without numbers, so position alone ties a name to its Mode value:
  // "coarse" is 0 and "winner" 3. Add a new mode at the same place in the enum and in this list,
  // and raise the array size. Static storage keeps the returned span valid.
  static constexpr std::array<std::string_view, 4> names = {"coarse", "fine", "continuous", "winner"};
  return names;
}

const RecordLayout& record_layout(std::type_identity<Record>) {
  // `density` is the only key a record may lack; phi and width must be present.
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

const RecordLayout& record_layout(std::type_identity<AxisResult>) {
  using R = AxisResult;
  // `order` names its element codec explicitly, so its entries are read and written as a list of
  // std::size_t values, and a negative entry does not fit.
  static const RecordLayout layout =
      describe_record<R>("AxisResult", kStrict, required<&R::probes>("probes"),
                         required<&R::order, ListOf<Usize>>("order"), required<&R::needs_fine>("needsFine"));
  return layout;
}

}  // namespace common_axis

}  // namespace brennholt::models
