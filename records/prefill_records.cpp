/*
 * Builds the tables that tell the JSON reader which key fills which member of the PRE-FILL and
 * host occupancy records, and through which codec. A caller passes a std::type_identity tag;
 * argument-dependent lookup then searches the record's own namespace, which keeps the several
 * types called Request, Part or Variant apart. A table lives in a function-local static, built on
 * the first call and handed out by reference afterwards, so callers depend on no start-up order
 * between source files. Larger records nest smaller ones, down to prefill::Angle and
 * prefill::Component, which more than one command shares.
 */
#include "records/prefill_records.hpp"

#include "records/record_fields.hpp"
#include "records/tagged_record.hpp"

namespace brennholt::models {
namespace {
// A strict layout refuses keys it does not declare, so a misspelt optional key is reported instead
// of being dropped unnoticed. A new key therefore has to be declared here before a sender may use
// it.
constexpr Strictness kStrict = Strictness::strict;
}

namespace prefill {

// The three numbers are read independently: nothing here derives c and s from the angle, so the
// sender must supply a matching set, for a quarter turn an angle of 90 with c 0 and s 1.
const RecordLayout& record_layout(std::type_identity<Angle>) {
  static const RecordLayout layout = describe_record<Angle>(
      "Angle", kStrict, required<&Angle::angle>("angle"), required<&Angle::c>("c"), required<&Angle::s>("s"));
  return layout;
}

// Lenient even where it is nested in the strict requests of prefill_windows and prefill_pairs: an
// extra key inside a component is skipped there, while an extra key beside `components` is
// refused.
const RecordLayout& record_layout(std::type_identity<Component>) {
  using R = Component;
  // write_mask_components sends this same record out, so these names are both the keys of that
  // answer and the keys later requests must contain. Renaming one changes both directions at once.
  static const RecordLayout layout = describe_record<R>(
      "Component", Strictness::lenient, required<&R::area, Usize>("area"), required<&R::min_x, Usize>("minX"),
      required<&R::min_y, Usize>("minY"), required<&R::max_x, Usize>("maxX"), required<&R::max_y, Usize>("maxY"),
      required<&R::w, Usize>("w"), required<&R::h, Usize>("h"));
  return layout;
}

}  // namespace prefill

namespace prefill_engine {

// The keys dw, dh, dilatedRuns, holeRuns and holePixels match those of PartMasks, with the same
// U64 codec for the numbers, so values of a mask answer fit here under their own names.
const RecordLayout& record_layout(std::type_identity<Part>) {
  using R = Part;
  // Only `parent` may be missing, and its codec also admits null. The other keys are required even
  // when there is nothing to report: a part without holes still sends holePixels as 0 together
  // with its holeRuns.
  static const RecordLayout layout = describe_record<R>(
      "Part", kStrict, required<&R::index, U64>("index"), optional<&R::parent, Nullable<U64>>("parent"),
      required<&R::rev, U64>("rev"), required<&R::x>("x"), required<&R::y>("y"), required<&R::w, U64>("w"),
      required<&R::h, U64>("h"), required<&R::area>("area"), required<&R::count, U64>("count"),
      required<&R::pad, U64>("pad"), required<&R::dw, U64>("dw"), required<&R::dh, U64>("dh"),
      required<&R::runs>("runs"), required<&R::dilated_runs>("dilatedRuns"), required<&R::hole_runs>("holeRuns"),
      required<&R::hole_pixels, U64>("holePixels"));
  return layout;
}

// fastMode has to be stated by the sender; leaving it out is an error and does not fall back to
// the member's initial false.
const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::parts>("parts"),
                               required<&Request::angles>("angles"), required<&Request::res_mm>("resMm"),
                               required<&Request::fast_mode>("fastMode"));
  return layout;
}

}  // namespace prefill_engine

namespace prefill_scan {

const RecordLayout& record_layout(std::type_identity<Rejected>) {
  static const RecordLayout layout = describe_record<Rejected>(
      "Rejected", kStrict, required<&Rejected::vi, Usize>("vi"), required<&Rejected::x>("x"),
      required<&Rejected::y>("y"));
  return layout;
}

// Carries position, size and runs only. Because the layout is strict, a prefill_engine part cannot
// be passed on unchanged: its `index` key alone would be refused.
const RecordLayout& record_layout(std::type_identity<Part>) {
  static const RecordLayout layout =
      describe_record<Part>("Part", kStrict, required<&Part::x>("x"), required<&Part::y>("y"),
                            required<&Part::w, Usize>("w"), required<&Part::h, Usize>("h"),
                            required<&Part::runs>("runs"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Window>) {
  static const RecordLayout layout =
      describe_record<Window>("Window", kStrict, required<&Window::min_x>("minX"), required<&Window::min_y>("minY"),
                              required<&Window::max_x>("maxX"), required<&Window::max_y>("maxY"));
  return layout;
}

// The order of variants is part of the data, since Rejected::vi counts into that array. Sorting or
// dropping variants before the rejected entries are resolved would make those entries point at
// different variants.
const RecordLayout& record_layout(std::type_identity<Variant>) {
  static const RecordLayout layout = describe_record<Variant>(
      "Variant", kStrict, required<&Variant::parts>("parts"), required<&Variant::windows>("windows"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  // The first four keys may be left out, in two ways. The defaulted ones then stand at false, 0
  // and 0, whereas budgetMs stays an empty optional, so that having no budget remains distinct
  // from a budget of 0.
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, defaulted<&R::first_fit>("firstFit"), defaulted<&R::start_cursor, Usize>("startCursor"),
      defaulted<&R::test_offset, Usize>("testOffset"), optional<&R::budget_ms>("budgetMs"),
      required<&R::w, Usize>("w"), required<&R::h, Usize>("h"), required<&R::hx0>("hx0"), required<&R::hy0>("hy0"),
      required<&R::step>("step"), required<&R::blocked>("blocked"), required<&R::rejected>("rejected"),
      required<&R::variants>("variants"));
  return layout;
}

}  // namespace prefill_scan

namespace prefill_nearmiss {

// The keys hostIndex, rootIndex and rootRev recur in prefill_windows::Request with the same codec;
// change them in both places or a value taken from one no longer fits the other.
const RecordLayout& record_layout(std::type_identity<Entry>) {
  using R = Entry;
  static const RecordLayout layout = describe_record<R>(
      "Entry", kStrict, required<&R::host_index, U64>("hostIndex"), required<&R::root_index, U64>("rootIndex"),
      required<&R::root_rev, U64>("rootRev"), required<&R::base_angle>("baseAngle"),
      required<&R::min_x, Usize>("minX"), required<&R::min_y, Usize>("minY"), required<&R::max_x, Usize>("maxX"),
      required<&R::max_y, Usize>("maxY"), required<&R::score>("score"), required<&R::overflow>("overflow"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::entries>("entries"));
  return layout;
}

}  // namespace prefill_nearmiss

namespace prefill_windows {

const RecordLayout& record_layout(std::type_identity<Variant>) {
  static const RecordLayout layout =
      describe_record<Variant>("Variant", kStrict, required<&Variant::w>("w"), required<&Variant::h>("h"),
                               required<&Variant::angle>("angle"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  // The counts and the sizes dw and dh pass through integer codecs, while hx0, hy0, resMm and
  // materialPx are doubles and may carry a fraction.
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::hx0>("hx0"), required<&R::hy0>("hy0"), required<&R::dw, Usize>("dw"),
      required<&R::dh, Usize>("dh"), required<&R::hole_pixels, Usize>("holePixels"),
      required<&R::host_index, U64>("hostIndex"), required<&R::root_index, U64>("rootIndex"),
      required<&R::root_rev, U64>("rootRev"), required<&R::res_mm>("resMm"),
      required<&R::material_px>("materialPx"), required<&R::cluster_len, Usize>("clusterLen"),
      required<&R::components>("components"), required<&R::variants>("variants"));
  return layout;
}

}  // namespace prefill_windows

namespace prefill_pairs {

const RecordLayout& record_layout(std::type_identity<Candidate>) {
  using R = Candidate;
  static const RecordLayout layout = describe_record<R>(
      "Candidate", kStrict, required<&R::host, Usize>("host"), required<&R::key>("key"), required<&R::w>("w"),
      required<&R::h>("h"), required<&R::area>("area"), required<&R::material_px>("materialPx"),
      required<&R::score>("score"), required<&R::angles>("angles"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Host>) {
  static const RecordLayout layout =
      describe_record<Host>("Host", kStrict, required<&Host::hole_pixels, Usize>("holePixels"),
                            required<&Host::area>("area"), required<&Host::components>("components"));
  return layout;
}

// `angles` at this level and `angles` inside a candidate are separate lists, and both are
// required; one does not stand in for the other when it is absent.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::near_miss>("nearMiss"), required<&R::max_pairs, Usize>("maxPairs"),
      required<&R::tried>("tried"), required<&R::angles>("angles"), required<&R::hosts>("hosts"),
      required<&R::candidates>("candidates"));
  return layout;
}

}  // namespace prefill_pairs

namespace prefill_plan {

const RecordLayout& record_layout(std::type_identity<Host>) {
  static const RecordLayout layout = describe_record<Host>(
      "Host", kStrict, required<&Host::hole_pixels, U64>("holePixels"), required<&Host::area>("area"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Candidate>) {
  static const RecordLayout layout =
      describe_record<Candidate>("Candidate", kStrict, required<&Candidate::area>("area"),
                                 required<&Candidate::w>("w"), required<&Candidate::material_px, U64>("materialPx"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Hosts>) {
  static const RecordLayout layout =
      describe_record<Hosts>("Hosts", kStrict, required<&Hosts::records>("records"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Candidates>) {
  using R = Candidates;
  static const RecordLayout layout =
      describe_record<R>("Candidates", kStrict, required<&R::records>("records"), required<&R::host_area>("hostArea"),
                         required<&R::hole_pixels, U64>("holePixels"), required<&R::fast_mode>("fastMode"));
  return layout;
}

const TaggedLayout& tagged_layout(std::type_identity<Request>) {
  // The tag names are matched to the alternatives of Request::variant by position: "hosts" is
  // index 0 and selects Hosts, "candidates" is index 1 and selects Candidates. Reordering one list
  // without the other would read a request into the wrong record. The tag is needed because both
  // alternatives have a key `records` with different element types.
  static const TaggedLayout layout =
      describe_tagged_record<Request, &Request::variant>("Request", "mode", {"hosts", "candidates"});
  return layout;
}

}  // namespace prefill_plan

namespace host_occupancy {

const RecordLayout& record_layout(std::type_identity<Placement>) {
  static const RecordLayout layout = describe_record<Placement>(
      "Placement", kStrict, required<&Placement::x>("x"), required<&Placement::y>("y"),
      required<&Placement::w, Usize>("w"), required<&Placement::h, Usize>("h"),
      required<&Placement::source>("source"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::w, Usize>("w"),
                               required<&Request::h, Usize>("h"), required<&Request::placements>("placements"));
  return layout;
}

}  // namespace host_occupancy

}  // namespace brennholt::models
