/*
 * Defines the key tables for the two proxy commands and the functions that turn their answers into
 * JSON text. Requests are read through the layouts, and the results go back through write_json
 * with the layouts of the answer records. A normalised answer can also nest a PreflightHit, whose
 * layout belongs to the raster service records.
 */
#include "records/proxy_records.hpp"

#include "records/record_fields.hpp"
#include "records/record_writer.hpp"

namespace brennholt::models {
namespace {
constexpr Strictness kStrict = Strictness::strict;
}

namespace vector_proxy {

const RecordLayout& record_layout(std::type_identity<Candidate>) {
  static const RecordLayout layout = describe_record<Candidate>(
      "Candidate", kStrict, required<&Candidate::points>("points"), required<&Candidate::area>("area"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  // The six matrix numbers are in the order a, b, c, d, e, f, so index 1 is b and belongs to y′.
  // For example, [1, 0, 0, 1, 5, 7] moves the point (2, 3) to (7, 10).
  static const RecordLayout layout =
      describe_record<R>("Request", kStrict, required<&R::candidates>("candidates"),
                         required<&R::matrix, ArrayOf<F64, 6, true>>("matrix"), required<&R::upm>("upm"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<VectorProxy>) {
  using R = VectorProxy;
  static const RecordLayout layout = describe_record<R>(
      "VectorProxy", kStrict, required<&R::points>("points"), required<&R::absolute_min_x_mm>("absoluteMinXmm"),
      required<&R::absolute_min_y_mm>("absoluteMinYmm"), required<&R::width>("width"), required<&R::height>("height"),
      required<&R::source_polygons, Usize>("sourcePolygons"), required<&R::point_count, Usize>("pointCount"),
      required<&R::vector>("vector"), required<&R::rigid_error>("rigidError"));
  return layout;
}

std::string write_vector_proxy(const std::optional<VectorProxy>& proxy) { return write_json(proxy); }

}  // namespace vector_proxy

namespace proxy_normalize {

std::span<const std::string_view> enum_names(std::type_identity<Mode>) {
  // A name's position is its enumerator's value, plain 0 and offset 1, so both lists must keep the
  // same order. The array is static because the returned span only points at it; a plain local
  // would be gone once the function returns.
  static constexpr std::array<std::string_view, 2> names = {"plain", "offset"};
  return names;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout = describe_record<Request>("Request", kStrict, required<&Request::mode>("mode"),
                                                              required<&Request::paths>("paths"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<NormalizedProxy>) {
  using R = NormalizedProxy;
  // `points` and `data` hold the same outline in different frames and shapes. If its smallest x is
  // 10 and smallest y is 5, the point (12, 7) in `points` appears as (2, 2) in `data`.
  static const RecordLayout layout =
      describe_record<R>("NormalizedProxy", kStrict, required<&R::points>("points"), required<&R::data>("data"),
                         required<&R::min_x>("minX"), required<&R::min_y>("minY"), required<&R::max_x>("maxX"),
                         required<&R::max_y>("maxY"), required<&R::components, Usize>("components"),
                         required<&R::selected, Usize>("selected"), optional<&R::hit>("hit"));
  return layout;
}

std::string write_normalized_proxy(const std::optional<NormalizedProxy>& proxy) { return write_json(proxy); }

}  // namespace proxy_normalize

}  // namespace brennholt::models
