/*
 * Ties the JSON keys of the cluster request and its rotated variants to the members of the C++
 * records. Each record_layout() overload describes one record, and its std::type_identity argument
 * carries no data and only selects the overload. All four layouts are strict and mark every field
 * as required.
 */
#include "records/cluster_variant_records.hpp"

#include "records/record_fields.hpp"
#include "records/record_writer.hpp"

namespace brennholt::models::cluster_variants {
namespace {
constexpr Strictness kStrict = Strictness::strict;
}

const RecordLayout& record_layout(std::type_identity<Part>) {
  using R = Part;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid; C++ makes this first initialisation thread-safe. The sizes name U64 explicitly, while
  // the double fields use the default.
  static const RecordLayout layout = describe_record<R>(
      "Part", kStrict, required<&R::x>("x"), required<&R::y>("y"), required<&R::w, U64>("w"),
      required<&R::h, U64>("h"), required<&R::area>("area"), required<&R::runs>("runs"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout =
      describe_record<R>("Request", kStrict, required<&R::parts>("parts"), required<&R::angles>("angles"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<VariantPart>) {
  using R = VariantPart;
  static const RecordLayout layout = describe_record<R>("ClusterVariantPart", kStrict, required<&R::x>("x"),
                                                        required<&R::y>("y"), required<&R::w, U64>("w"),
                                                        required<&R::h, U64>("h"), required<&R::runs>("runs"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Variant>) {
  using R = Variant;
  // Here `w` and `h` are doubles, unlike the raster sizes of the parts, so they take no U64.
  static const RecordLayout layout = describe_record<R>(
      "ClusterVariant", kStrict, required<&R::angle>("angle"), required<&R::w>("w"), required<&R::h>("h"),
      required<&R::area>("area"), required<&R::parts>("parts"));
  return layout;
}

std::string write_cluster_variants(const std::vector<Variant>& variants) { return write_json(variants); }

}  // namespace brennholt::models::cluster_variants
