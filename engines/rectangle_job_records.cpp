/*
 * Ties the JSON keys of a rectangle job to the members of its structs, with one overload for each
 * record, told apart only by the std::type_identity tag. Each layout is a function-local static,
 * so it is built on the first call, with thread-safe initialization, and the returned reference
 * stays valid afterwards.
 */
#include "engines/rectangle_job_records.hpp"

#include "records/record_fields.hpp"

namespace brennholt::engines::rectangle {
namespace {

using namespace models;
constexpr Strictness kStrict = Strictness::strict;

}  // namespace

const RecordLayout& record_layout(std::type_identity<Contour>) {
  static const RecordLayout layout =
      describe_record<Contour>("Contour", kStrict, required<&Contour::points>("points"),
                               required<&Contour::matrix>("matrix"), required<&Contour::hole>("hole"));
  return layout;
}

// The key strings are the wire names and stand apart from the member names, so renaming a member
// leaves the senders alone while renaming a key does not. `bounds` may be missing because
// validation consults it only when the outer contour is not a rectangle.
const RecordLayout& record_layout(std::type_identity<Part>) {
  static const RecordLayout layout = describe_record<Part>(
      "Part", kStrict, required<&Part::index, Usize>("index"), required<&Part::source_id>("sourceId"),
      required<&Part::copy_index>("copyIndex"), required<&Part::group_id>("groupId"),
      required<&Part::source_indices, ListOf<Usize>>("sourceIndices"), required<&Part::outer>("outer"),
      required<&Part::matrix>("matrix"), required<&Part::contours>("contours"), optional<&Part::bounds>("bounds"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Job>) {
  static const RecordLayout layout = describe_record<Job>(
      "Job", kStrict, required<&Job::parts>("parts"), required<&Job::upm>("upm"), required<&Job::sheet_w>("sheetW"),
      required<&Job::sheet_h>("sheetH"), required<&Job::margin>("margin"), required<&Job::gap>("gap"),
      required<&Job::allowed_angles>("allowedAngles"), required<&Job::continuous>("continuous"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Prepare>) {
  static const RecordLayout layout = describe_record<Prepare>("Prepare", kStrict, required<&Prepare::job>("job"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Solve>) {
  static const RecordLayout layout =
      describe_record<Solve>("Solve", kStrict, required<&Solve::job>("job"), required<&Solve::seconds>("seconds"),
                             required<&Solve::objective>("objective"));
  return layout;
}

// The action names stand in the order of the alternatives of `Request::variant`: Prepare, then
// Solve.
const TaggedLayout& tagged_layout(std::type_identity<Request>) {
  static const TaggedLayout layout =
      describe_tagged_record<Request, &Request::variant>("Request", "action", {"prepare", "solve"});
  return layout;
}

}  // namespace brennholt::engines::rectangle
