/*
 * Describes, for each record of the frame commands, which JSON key belongs to which struct member
 * and whether the key may be left out. Each description is an overload of record_layout chosen by
 * a type_identity tag, so the many types named Request, Segment or Item stay apart by namespace.
 * Records nest through their members' types, and each layout is built on its first use. The key
 * texts are the contract with the sender: renaming a C++ member leaves them alone, while changing
 * a text changes the format.
 */
#include "app/models/frame_records.hpp"

#include "app/models/record_fields.hpp"

namespace brennholt::models {

namespace {
// Shared by every describe_record call below; Brace is the one record described without it.
constexpr Strictness kStrict = Strictness::strict;
using SpanKind = ArrayOf<Usize, 2>;
}  // namespace

// The static local is built once, on the first call, and the language makes that safe when several
// threads arrive together. Later calls return the same object, so a reference to it stays good
// until the program ends. The other overloads follow the same pattern.
const RecordLayout& record_layout(std::type_identity<Drilling>) {
  static const RecordLayout layout = describe_record<Drilling>(
      "Drilling", kStrict, required<&Drilling::diameter_mm>("diameterMm"), required<&Drilling::edge_mm>("edgeMm"),
      required<&Drilling::frame_edge_mm>("frameEdgeMm"));
  return layout;
}

// The last two members use omitted_when_unset, not the optional used by the other records for keys
// that may be absent. The two are separate markers, so one should not be swapped for the other
// without checking how an unset value is read and written.
const RecordLayout& record_layout(std::type_identity<SegmentResult>) {
  using R = SegmentResult;
  static const RecordLayout layout = describe_record<R>(
      "SegmentResult", kStrict, required<&R::a>("a"), required<&R::b>("b"), required<&R::poly>("poly"),
      required<&R::length_mm>("lengthMm"), required<&R::verticalized>("verticalized"),
      required<&R::fraction>("fraction"), required<&R::cost>("cost"), omitted_when_unset<&R::drillable>("drillable"),
      omitted_when_unset<&R::covered_fraction>("coveredFraction"));
  return layout;
}

namespace frame_traces {

const RecordLayout& record_layout(std::type_identity<Rail>) {
  static const RecordLayout layout =
      describe_record<Rail>("Rail", kStrict, required<&Rail::left>("left"), required<&Rail::right>("right"));
  return layout;
}

// All four keys are required here although Item marks prepare itself as optional: an item has
// either a complete prepare or none.
const RecordLayout& record_layout(std::type_identity<Prepare>) {
  static const RecordLayout layout = describe_record<Prepare>(
      "Prepare", kStrict, required<&Prepare::lines>("lines"), required<&Prepare::polys>("polys"),
      required<&Prepare::width>("width"), required<&Prepare::sign>("sign"));
  return layout;
}

// Two markers let a key be absent: runs goes through defaulted, prepare through optional. An item
// with only y and rail therefore has the least it needs.
const RecordLayout& record_layout(std::type_identity<Item>) {
  static const RecordLayout layout =
      describe_record<Item>("Item", kStrict, defaulted<&Item::runs>("runs"), required<&Item::y>("y"),
                            required<&Item::rail>("rail"), optional<&Item::prepare>("prepare"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::items>("items"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<TraceResult>) {
  static const RecordLayout layout = describe_record<TraceResult>(
      "TraceResult", kStrict, required<&TraceResult::paths>("paths"), required<&TraceResult::maximum>("maximum"));
  return layout;
}

}  // namespace frame_traces

namespace frame_fit {

// Drilling is optional here but required in the frame_chain request, so code that serves both
// cannot assume it is present. When it is given, all three of its own keys must be there.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::a>("a"), required<&R::b>("b"), required<&R::width>("width"),
      required<&R::vertical>("vertical"), required<&R::x>("x"), required<&R::polys>("polys"),
      optional<&R::exact_polys>("exactPolys"), optional<&R::drilling>("drilling"));
  return layout;
}

}  // namespace frame_fit

namespace frame_chain {

// The count and parent members name Usize as their JSON kind explicitly, while cost names none. A
// new index or counter in this record should name its kind in the same way.
const RecordLayout& record_layout(std::type_identity<Cell>) {
  static const RecordLayout layout =
      describe_record<Cell>("Cell", kStrict, required<&Cell::count, Usize>("count"), required<&Cell::cost>("cost"),
                            required<&Cell::parent, Usize>("parent"));
  return layout;
}

// A span is an array of exactly two Usize values, such as [2, 5]. It is required, while cost may
// be missing, so an answer with a span alone is complete.
const RecordLayout& record_layout(std::type_identity<Answer>) {
  static const RecordLayout layout = describe_record<Answer>(
      "Answer", kStrict, required<&Answer::span, SpanKind>("span"), optional<&Answer::cost>("cost"));
  return layout;
}

// Pending is open in two ways: optional lets the key be absent, and Nullable describes a value
// that may be null in place of the two-element span. The indices i and j and the table dp are
// required, so a state cannot be given in part.
const RecordLayout& record_layout(std::type_identity<State>) {
  static const RecordLayout layout = describe_record<State>(
      "State", kStrict, required<&State::i, Usize>("i"), required<&State::j, Usize>("j"),
      required<&State::dp>("dp"), optional<&State::pending, Nullable<SpanKind>>("pending"));
  return layout;
}

// Both state and answer may be absent, so a request can be made before any state exists. No rule
// in the layout ties the two together; a request with an answer but no state passes this
// description and has to be dealt with by the code that uses it.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::nodes>("nodes"), required<&R::width>("width"), required<&R::polys>("polys"),
      optional<&R::exact_polys>("exactPolys"), required<&R::drilling>("drilling"), optional<&R::state>("state"),
      optional<&R::answer>("answer"));
  return layout;
}

// State is required here although the request may omit it, so each reply carries one. Span and
// chain share the optional and Nullable pairing of State's pending; chain is a list of spans, for
// example [[0, 2], [2, 5]]. Done is required, so the end is stated outright and need not be
// inferred from a missing span.
const RecordLayout& record_layout(std::type_identity<Reply>) {
  static const RecordLayout layout = describe_record<Reply>(
      "Reply", kStrict, required<&Reply::state>("state"), optional<&Reply::span, Nullable<SpanKind>>("span"),
      required<&Reply::groups>("groups"), optional<&Reply::chain, Nullable<ListOf<SpanKind>>>("chain"),
      required<&Reply::done>("done"));
  return layout;
}

}  // namespace frame_chain

namespace frame_accept {

// Five records in this file carry the name text "Segment", and their keys differ. This one has a,
// b and poly; the one in frame_butt adds lengthMm, those in frame_trim and frame_merge have only a
// and b, and the one in frame_rails has kind and p.
const RecordLayout& record_layout(std::type_identity<Segment>) {
  static const RecordLayout layout = describe_record<Segment>(
      "Segment", kStrict, required<&Segment::a>("a"), required<&Segment::b>("b"), required<&Segment::poly>("poly"));
  return layout;
}

// The drilling measures lie flat in this request, not inside a Drilling record as in frame_fit and
// frame_chain. A key changed in Drilling must be changed here separately. Only exactCoverage may
// be left out.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::segments>("segments"), required<&R::polys>("polys"),
      required<&R::profile_mm>("profileMm"), required<&R::diameter_mm>("diameterMm"),
      required<&R::edge_mm>("edgeMm"), required<&R::frame_edge_mm>("frameEdgeMm"),
      required<&R::minimum_hidden>("minimumHidden"), defaulted<&R::exact_coverage>("exactCoverage"));
  return layout;
}

}  // namespace frame_accept

namespace frame_drilling {

// The measures belong to the item, not to the request, so items sent together can each have their
// own diameter, edges and profile.
const RecordLayout& record_layout(std::type_identity<Item>) {
  static const RecordLayout layout = describe_record<Item>(
      "Item", kStrict, required<&Item::polys>("polys"), required<&Item::segments>("segments"),
      required<&Item::diameter_mm>("diameterMm"), required<&Item::edge_mm>("edgeMm"),
      required<&Item::profile_mm>("profileMm"), required<&Item::frame_edge_mm>("frameEdgeMm"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::items>("items"));
  return layout;
}

}  // namespace frame_drilling

namespace frame_butt {

// Here lengthMm is required, so a segment in the shape frame_accept takes is not enough.
const RecordLayout& record_layout(std::type_identity<Segment>) {
  static const RecordLayout layout = describe_record<Segment>(
      "Segment", kStrict, required<&Segment::a>("a"), required<&Segment::b>("b"), required<&Segment::poly>("poly"),
      required<&Segment::length_mm>("lengthMm"));
  return layout;
}

// Of the four keys only i names Usize as its kind, as an index does elsewhere in these records.
const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::pieces>("pieces"),
                               required<&Request::width>("width"), required<&Request::i, Usize>("i"),
                               required<&Request::start>("start"));
  return layout;
}

}  // namespace frame_butt

namespace frame_braces {

const RecordLayout& record_layout(std::type_identity<Bounds>) {
  static const RecordLayout layout =
      describe_record<Bounds>("Bounds", kStrict, required<&Bounds::x>("x"), required<&Bounds::y>("y"),
                              required<&Bounds::width>("width"), required<&Bounds::height>("height"));
  return layout;
}

// This Frame is a record of measures, unrelated to the reader's own Frame in the detail namespace.
// The suppressedOwners key is required, so it must be present even when it has nothing to list.
const RecordLayout& record_layout(std::type_identity<Frame>) {
  using R = Frame;
  static const RecordLayout layout = describe_record<R>(
      "Frame", kStrict, required<&R::profile_mm>("profileMm"), required<&R::edge_mm>("edgeMm"),
      required<&R::min_support_mm>("minSupportMm"), required<&R::brace_step_mm>("braceStepMm"),
      required<&R::brace_gap_mm>("braceGapMm"), required<&R::suppressed_owners>("suppressedOwners"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Part>) {
  static const RecordLayout layout =
      describe_record<Part>("Part", kStrict, required<&Part::owner>("owner"), required<&Part::box>("box"),
                            required<&Part::polys>("polys"), required<&Part::lines>("lines"),
                            required<&Part::vertical_xs>("verticalXs"));
  return layout;
}

// The one record that takes keys it does not know: besides topX and bottomX, the rest are
// collected in other_keys. In {"topX": 1, "bottomX": 2, "note": "a"} that is note. Giving a
// further key its own member here takes it out of that collection, which matters to code that
// looks for it there.
const RecordLayout& record_layout(std::type_identity<Brace>) {
  static const RecordLayout layout = describe_collecting_record<Brace, &Brace::other_keys>(
      "Brace", required<&Brace::top_x>("topX"), required<&Brace::bottom_x>("bottomX"));
  return layout;
}

// It has the same two keys as Rail in frame_traces but is a type of its own, so a change to one
// does not reach the other.
const RecordLayout& record_layout(std::type_identity<Ends>) {
  static const RecordLayout layout =
      describe_record<Ends>("Ends", kStrict, required<&Ends::left>("left"), required<&Ends::right>("right"));
  return layout;
}

// The request may leave settings out altogether, but settings that are given need all three
// measures.
const RecordLayout& record_layout(std::type_identity<Settings>) {
  static const RecordLayout layout = describe_record<Settings>(
      "Settings", kStrict, required<&Settings::diameter_mm>("diameterMm"), required<&Settings::edge_mm>("edgeMm"),
      required<&Settings::step_mm>("stepMm"));
  return layout;
}

// Only braces may be missing. Both connections and connectionIds are required, yet the layout does
// not compare them, so any agreement between the two is for the code that uses them to check.
const RecordLayout& record_layout(std::type_identity<Shape>) {
  using R = Shape;
  static const RecordLayout layout = describe_record<R>(
      "Shape", kStrict, required<&R::rows>("rows"), required<&R::width>("width"),
      required<&R::rail_ends>("railEnds"), required<&R::bounds>("bounds"), required<&R::connections>("connections"),
      required<&R::connection_ids>("connectionIds"), defaulted<&R::braces>("braces"));
  return layout;
}

// Mode is required, while settings, manual and id are optional whatever mode says. A mode that
// depends on one of them cannot rely on this layout to have demanded it.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::mode>("mode"), required<&R::shape>("shape"), required<&R::parts>("parts"),
      optional<&R::settings>("settings"), required<&R::frame>("frame"), optional<&R::manual>("manual"),
      optional<&R::id>("id"));
  return layout;
}

}  // namespace frame_braces

namespace frame_rails {

// The record's name text is "Segment", not the C++ name LineSegment, so a search for one does not
// find the other.
const RecordLayout& record_layout(std::type_identity<LineSegment>) {
  static const RecordLayout layout = describe_record<LineSegment>(
      "Segment", kStrict, required<&LineSegment::kind>("kind"), required<&LineSegment::p>("p"));
  return layout;
}

// Both end keys are required for every line, including one whose looped is true.
const RecordLayout& record_layout(std::type_identity<Line>) {
  static const RecordLayout layout = describe_record<Line>(
      "Line", kStrict, required<&Line::points>("points"), required<&Line::segments>("segments"),
      required<&Line::start_end>("startEnd"), required<&Line::end_end>("endEnd"), required<&Line::looped>("looped"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<RawPlan>) {
  static const RecordLayout layout = describe_record<RawPlan>(
      "RawPlan", kStrict, required<&RawPlan::points>("points"), required<&RawPlan::ls>("ls"),
      required<&RawPlan::length>("length"), required<&RawPlan::looped>("looped"), required<&RawPlan::lo>("lo"),
      required<&RawPlan::hi>("hi"));
  return layout;
}

// An item without curves or features still has to carry both keys, since none of the three is
// optional or defaulted.
const RecordLayout& record_layout(std::type_identity<RawItem>) {
  static const RecordLayout layout =
      describe_record<RawItem>("RawItem", kStrict, required<&RawItem::plans>("plans"),
                               required<&RawItem::curves>("curves"), required<&RawItem::features>("features"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<RawRequest>) {
  static const RecordLayout layout =
      describe_record<RawRequest>("RawRequest", kStrict, required<&RawRequest::items>("items"));
  return layout;
}

// The index names Usize as its kind; pos does not, so the two should not be treated alike.
const RecordLayout& record_layout(std::type_identity<FeatureHit>) {
  static const RecordLayout layout = describe_record<FeatureHit>(
      "FeatureHit", kStrict, required<&FeatureHit::index, Usize>("index"), required<&FeatureHit::pos>("pos"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<FeatureNode>) {
  static const RecordLayout layout = describe_record<FeatureNode>(
      "FeatureNode", kStrict, required<&FeatureNode::q>("q"), required<&FeatureNode::hits>("hits"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<FeatureResult>) {
  static const RecordLayout layout = describe_record<FeatureResult>(
      "FeatureResult", kStrict, required<&FeatureResult::corners>("corners"),
      required<&FeatureResult::curved>("curved"), required<&FeatureResult::nodes>("nodes"));
  return layout;
}

}  // namespace frame_rails

namespace frame_members {

// Width is given for each item, so one request can mix widths. In frame_merge it stands once in
// the request and applies to the pieces as a whole.
const RecordLayout& record_layout(std::type_identity<Item>) {
  static const RecordLayout layout =
      describe_record<Item>("Item", kStrict, required<&Item::poly>("poly"), required<&Item::width>("width"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::items>("items"));
  return layout;
}

}  // namespace frame_members

namespace frame_trim {

const RecordLayout& record_layout(std::type_identity<Segment>) {
  static const RecordLayout layout =
      describe_record<Segment>("Segment", kStrict, required<&Segment::a>("a"), required<&Segment::b>("b"));
  return layout;
}

// The rootY key stays required even when the optional roots is sent, so a sender cannot replace
// one with the other.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::chains>("chains"), required<&R::width>("width"), required<&R::root_y>("rootY"),
      required<&R::sign>("sign"), optional<&R::roots>("roots"));
  return layout;
}

// The index names Usize as its kind, and poly and lengthMm come with the ends a and b, so each
// result is complete in itself.
const RecordLayout& record_layout(std::type_identity<TrimmedMember>) {
  using R = TrimmedMember;
  static const RecordLayout layout =
      describe_record<R>("TrimmedMember", kStrict, required<&R::index, Usize>("index"), required<&R::a>("a"),
                         required<&R::b>("b"), required<&R::poly>("poly"), required<&R::length_mm>("lengthMm"));
  return layout;
}

}  // namespace frame_trim

namespace frame_merge {

// It matches the frame_trim segment key for key but is declared separately, so extending one
// leaves the other as it is.
const RecordLayout& record_layout(std::type_identity<Segment>) {
  static const RecordLayout layout =
      describe_record<Segment>("Segment", kStrict, required<&Segment::a>("a"), required<&Segment::b>("b"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout = describe_record<Request>(
      "Request", kStrict, required<&Request::pieces>("pieces"), required<&Request::width>("width"));
  return layout;
}

}  // namespace frame_merge

namespace frame_pieces {

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::paths>("paths"),
                               required<&Request::polys>("polys"), required<&Request::width>("width"),
                               required<&Request::step>("step"));
  return layout;
}

// A piece has the ends and the length but no poly, unlike the frame_butt segment, so it lacks a
// key that record requires.
const RecordLayout& record_layout(std::type_identity<Piece>) {
  static const RecordLayout layout = describe_record<Piece>(
      "Piece", kStrict, required<&Piece::a>("a"), required<&Piece::b>("b"), required<&Piece::length_mm>("lengthMm"));
  return layout;
}

}  // namespace frame_pieces

namespace frame_direction {

// An empty object is not a request with no points: the key is required, and an empty list has to
// be written out.
const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::points>("points"));
  return layout;
}

}  // namespace frame_direction

namespace frame_analysis {

// The same holds here for parts.
const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::parts>("parts"));
  return layout;
}

}  // namespace frame_analysis

}  // namespace brennholt::models
