/*
 * Ties the C++ structs of the frame computations to their JSON keys. For a record type, an
 * overload of `record_layout` tagged with `std::type_identity` returns a table pairing quoted keys
 * with struct members; two records that hold a variant get a `tagged_layout` instead, with the key
 * and names that choose the alternative. Short names such as `Request` and `Segment` recur, so the
 * overloads are split by namespace, and argument-dependent lookup on the tag also searches the
 * namespace of the record type. Each table is a local static shared by all callers, so the
 * overloads can be called in any order. No JSON is read or written here; the tables just describe
 * it.
 */
#include "records/frame_records.hpp"

#include "records/record_fields.hpp"

namespace brennholt::models {

namespace {
// Named once so that the `describe_record` calls below agree on strictness. The two
// `describe_collecting_record` calls take no such argument, because they name a member for extra
// keys instead.
constexpr Strictness kStrict = Strictness::strict;
using SpanKind = ArrayOf<Usize, 2>;
}  // namespace

// The member is a template argument, so renaming it in the struct stops the build here until this
// list follows. The quoted key is plain text that no compiler check covers: changing it changes
// the JSON that callers must use. The record's own text name is also free, here "Bounds" for
// `FrameBounds`.
const RecordLayout& record_layout(std::type_identity<FrameBounds>) {
  using R = FrameBounds;
  // The static gives the table a lifetime beyond the call, which the returned reference needs; a
  // plain local would leave it dangling. The language runs the initialiser once, and threads that
  // arrive during a first call wait for it to finish. The other overloads rely on the same
  // pattern.
  static const RecordLayout layout =
      describe_record<R>("Bounds", kStrict, required<&R::x>("x"), required<&R::y>("y"),
                         required<&R::width>("width"), required<&R::height>("height"));
  return layout;
}

// Members use snake_case and keys camelCase, but the pairs are typed by hand and nothing derives
// one from the other: `frame_edge_mm` goes with "frameEdgeMm". A new field needs both spellings.
const RecordLayout& record_layout(std::type_identity<Drilling>) {
  static const RecordLayout layout = describe_record<Drilling>(
      "Drilling", kStrict, required<&Drilling::diameter_mm>("diameterMm"), required<&Drilling::edge_mm>("edgeMm"),
      required<&Drilling::frame_edge_mm>("frameEdgeMm"));
  return layout;
}

// Seven fields are required, while `drillable` and `coveredFraction` use `omitted_when_unset`, so
// a reader of this JSON must cope with those two keys being absent.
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

// `frame_rails` has a record with the same text name "Rail" but the keys `y`, `runs` and `poly`.
// The text name therefore does not identify a record; the C++ type does.
const RecordLayout& record_layout(std::type_identity<Rail>) {
  static const RecordLayout layout =
      describe_record<Rail>("Rail", kStrict, required<&Rail::left>("left"), required<&Rail::right>("right"));
  return layout;
}

// Being optional is decided where the record is used, not here: `Item` below may lack `prepare`,
// but once it is present all four keys are required.
const RecordLayout& record_layout(std::type_identity<Prepare>) {
  static const RecordLayout layout = describe_record<Prepare>(
      "Prepare", kStrict, required<&Prepare::lines>("lines"), required<&Prepare::polys>("polys"),
      required<&Prepare::width>("width"), required<&Prepare::sign>("sign"));
  return layout;
}

// Three kinds of field meet here. `y` and `rail` must be given, `runs` has a default and `prepare`
// is optional, so an object with just `y` and `rail` is complete.
const RecordLayout& record_layout(std::type_identity<Item>) {
  static const RecordLayout layout =
      describe_record<Item>("Item", kStrict, defaulted<&Item::runs>("runs"), required<&Item::y>("y"),
                            required<&Item::rail>("rail"), optional<&Item::prepare>("prepare"));
  return layout;
}

// The items sit under a key of their own rather than forming the top-level value, so a request for
// one item still has the shape {"items": [...]}.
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

// A layout lists fields without conditions between them, so `x` is required whatever `vertical`
// holds. `drilling` is optional here but required in the `frame_chain` request, so a body that
// fits this record may not fit that one.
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

// `count` and `parent` name the kind `Usize` explicitly as a second template argument; `cost`
// names none and is described from its member alone. Keep the explicit kind when changing these
// lines, since it is part of what the JSON value has to match.
const RecordLayout& record_layout(std::type_identity<Cell>) {
  static const RecordLayout layout =
      describe_record<Cell>("Cell", kStrict, required<&Cell::count, Usize>("count"), required<&Cell::cost>("cost"),
                            required<&Cell::parent, Usize>("parent"));
  return layout;
}

// `SpanKind` is an array of exactly two `Usize` values, so a span looks like [2, 5]; [2] and [2,
// 5, 7] have the wrong length. The span is required and not nullable here, unlike in `Reply`,
// while `cost` may be missing.
const RecordLayout& record_layout(std::type_identity<Answer>) {
  static const RecordLayout layout = describe_record<Answer>(
      "Answer", kStrict, required<&Answer::span, SpanKind>("span"), optional<&Answer::cost>("cost"));
  return layout;
}

// The explicit kind of `pending` has two layers: `Nullable` on the outside admits null, and
// `SpanKind` inside fixes the pair form. Naming `SpanKind` alone would drop the null case from the
// description.
const RecordLayout& record_layout(std::type_identity<State>) {
  static const RecordLayout layout = describe_record<State>(
      "State", kStrict, required<&State::i, Usize>("i"), required<&State::j, Usize>("j"),
      required<&State::dp>("dp"), optional<&State::pending, Nullable<SpanKind>>("pending"));
  return layout;
}

// `state` and `answer` are optional, so a request can be made before either exists. `Reply`
// requires a `state` key of its own, which gives the caller something to put under the same key in
// a following request.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::nodes>("nodes"), required<&R::width>("width"), required<&R::polys>("polys"),
      optional<&R::exact_polys>("exactPolys"), required<&R::drilling>("drilling"), optional<&R::state>("state"),
      optional<&R::answer>("answer"));
  return layout;
}

// `chain` nests three kinds: null, or a list of any length whose elements are pairs, such as [[0,
// 2], [2, 5]]. `state`, `groups` and `done` are required in each reply, while `span` and `chain`
// are optional; the layout states no link between `done` and the presence of `chain`.
const RecordLayout& record_layout(std::type_identity<Reply>) {
  static const RecordLayout layout = describe_record<Reply>(
      "Reply", kStrict, required<&Reply::state>("state"), optional<&Reply::span, Nullable<SpanKind>>("span"),
      required<&Reply::groups>("groups"), optional<&Reply::chain, Nullable<ListOf<SpanKind>>>("chain"),
      required<&Reply::done>("done"));
  return layout;
}

}  // namespace frame_chain

namespace frame_accept {

// Four namespaces in this code have a type called `Segment`, and their keys differ. This one needs
// `a`, `b` and `poly`; the `frame_butt` one adds `lengthMm`, and those of `frame_trim` and
// `frame_merge` have just `a` and `b`.
const RecordLayout& record_layout(std::type_identity<Segment>) {
  static const RecordLayout layout = describe_record<Segment>(
      "Segment", kStrict, required<&Segment::a>("a"), required<&Segment::b>("b"), required<&Segment::poly>("poly"));
  return layout;
}

// `diameterMm`, `edgeMm` and `frameEdgeMm` are the same three keys as in `Drilling`, but they
// stand directly in the request rather than in a nested `drilling` object. `exactCoverage` is the
// one field with a default, so callers may leave it out.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::segments>("segments"), required<&R::polys>("polys"),
      required<&R::profile_mm>("profileMm"), required<&R::diameter_mm>("diameterMm"),
      required<&R::edge_mm>("edgeMm"), required<&R::frame_edge_mm>("frameEdgeMm"),
      required<&R::minimum_hidden>("minimumHidden"), defaulted<&R::exact_coverage>("exactCoverage"));
  return layout;
}

// `drillable` is required here although `SegmentResult` may omit it. `coveredFraction` keeps the
// same treatment in both records, so its absence has to be handled when reading either.
const RecordLayout& record_layout(std::type_identity<DrillAcceptance>) {
  using R = DrillAcceptance;
  static const RecordLayout layout = describe_record<R>(
      "DrillAcceptance", kStrict, required<&R::hidden_fraction>("hiddenFraction"),
      required<&R::drillable>("drillable"), omitted_when_unset<&R::covered_fraction>("coveredFraction"));
  return layout;
}

}  // namespace frame_accept

namespace frame_drilling {

// The measurements belong to the item and not to the request around it, so two items in one
// request can have different diameters or edges, and each item has to repeat all of its values.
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

const RecordLayout& record_layout(std::type_identity<DrillPosition>) {
  using R = DrillPosition;
  static const RecordLayout layout =
      describe_record<R>("DrillPosition", kStrict, required<&R::x>("x"), required<&R::y>("y"),
                         required<&R::axis_position_mm>("axisPositionMm"), required<&R::off_axis>("offAxis"));
  return layout;
}

}  // namespace frame_drilling

namespace frame_butt {

// `lengthMm` must come from the sender. The layout does not derive it from `a` and `b`, nor
// compare it with them.
const RecordLayout& record_layout(std::type_identity<Segment>) {
  static const RecordLayout layout = describe_record<Segment>(
      "Segment", kStrict, required<&Segment::a>("a"), required<&Segment::b>("b"), required<&Segment::poly>("poly"),
      required<&Segment::length_mm>("lengthMm"));
  return layout;
}

// `i` is described as a `Usize`, whereas `width` and `start` take their description from the
// member type. All four keys are required, `start` included.
const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::pieces>("pieces"),
                               required<&Request::width>("width"), required<&Request::i, Usize>("i"),
                               required<&Request::start>("start"));
  return layout;
}

// Carries the same four keys as this namespace's `Segment` plus `j`. Keep the shared keys spelled
// alike in both lists if one of them changes.
const RecordLayout& record_layout(std::type_identity<ButtProposal>) {
  using R = ButtProposal;
  static const RecordLayout layout =
      describe_record<R>("ButtProposal", kStrict, required<&R::j, Usize>("j"), required<&R::a>("a"),
                         required<&R::b>("b"), required<&R::poly>("poly"), required<&R::length_mm>("lengthMm"));
  return layout;
}

}  // namespace frame_butt

namespace frame_braces {

// None of the six settings has a default. A caller with no owners to suppress still has to send
// `suppressedOwners`.
const RecordLayout& record_layout(std::type_identity<Frame>) {
  using R = Frame;
  static const RecordLayout layout = describe_record<R>(
      "Frame", kStrict, required<&R::profile_mm>("profileMm"), required<&R::edge_mm>("edgeMm"),
      required<&R::min_support_mm>("minSupportMm"), required<&R::brace_step_mm>("braceStepMm"),
      required<&R::brace_gap_mm>("braceGapMm"), required<&R::suppressed_owners>("suppressedOwners"));
  return layout;
}

// The outline is under `box` here, while the record also named "Part" in `frame_rails` uses
// `bounds` and has no `owner`, `lines` or `verticalXs`. The two are not interchangeable despite
// the shared text name.
const RecordLayout& record_layout(std::type_identity<Part>) {
  static const RecordLayout layout =
      describe_record<Part>("Part", kStrict, required<&Part::owner>("owner"), required<&Part::box>("box"),
                            required<&Part::polys>("polys"), required<&Part::lines>("lines"),
                            required<&Part::vertical_xs>("verticalXs"));
  return layout;
}

// Instead of a strictness, this call names `other_keys` as the member for keys beyond the two
// declared ones. Given {"topX": 1, "bottomX": 2, "note": 3}, the first two go to their own members
// and `note` belongs to `other_keys`. Declaring a further field here takes its key out of that
// collection.
const RecordLayout& record_layout(std::type_identity<Brace>) {
  static const RecordLayout layout = describe_collecting_record<Brace, &Brace::other_keys>(
      "Brace", required<&Brace::top_x>("topX"), required<&Brace::bottom_x>("bottomX"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Ends>) {
  static const RecordLayout layout =
      describe_record<Ends>("Ends", kStrict, required<&Ends::left>("left"), required<&Ends::right>("right"));
  return layout;
}

// The request below may lack `settings` altogether, but a `settings` object that is present needs
// all three values; there is no partial form.
const RecordLayout& record_layout(std::type_identity<Settings>) {
  static const RecordLayout layout = describe_record<Settings>(
      "Settings", kStrict, required<&Settings::diameter_mm>("diameterMm"), required<&Settings::edge_mm>("edgeMm"),
      required<&Settings::step_mm>("stepMm"));
  return layout;
}

// `braces` has a default, so a shape without that key is accepted. `connections` and
// `connectionIds` are two separate required keys, and the layout does not compare their lengths or
// order.
const RecordLayout& record_layout(std::type_identity<Shape>) {
  using R = Shape;
  static const RecordLayout layout = describe_record<R>(
      "Shape", kStrict, required<&R::rows>("rows"), required<&R::width>("width"),
      required<&R::rail_ends>("railEnds"), required<&R::bounds>("bounds"), required<&R::connections>("connections"),
      required<&R::connection_ids>("connectionIds"), defaulted<&R::braces>("braces"));
  return layout;
}

// `mode` is an ordinary field here, not a tag: the same set of keys applies whatever it says. That
// is why `settings`, `manual` and `id` are optional for every mode, and why any rule about which
// mode needs which of them cannot come from this table. The `frame_rails` request also has a
// `mode` key, but there it picks one of several records.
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

// The text name is "Segment", not the C++ name `LineSegment`, so searching for the text alone also
// finds the `Segment` records of the other namespaces.
const RecordLayout& record_layout(std::type_identity<LineSegment>) {
  static const RecordLayout layout = describe_record<LineSegment>(
      "Segment", kStrict, required<&LineSegment::kind>("kind"), required<&LineSegment::p>("p"));
  return layout;
}

// `startEnd` and `endEnd` are two separate keys that differ by one word; swapping their members
// would still compile if both have the same type. Both are required even when `looped` is true.
const RecordLayout& record_layout(std::type_identity<Line>) {
  static const RecordLayout layout = describe_record<Line>(
      "Line", kStrict, required<&Line::points>("points"), required<&Line::segments>("segments"),
      required<&Line::start_end>("startEnd"), required<&Line::end_end>("endEnd"), required<&Line::looped>("looped"));
  return layout;
}

// `looped` is required here as it is in `Line`, but the other keys differ: this record carries
// `ls`, `length`, `lo` and `hi` in place of segments and end fields.
const RecordLayout& record_layout(std::type_identity<RawPlan>) {
  static const RecordLayout layout = describe_record<RawPlan>(
      "RawPlan", kStrict, required<&RawPlan::points>("points"), required<&RawPlan::ls>("ls"),
      required<&RawPlan::length>("length"), required<&RawPlan::looped>("looped"), required<&RawPlan::lo>("lo"),
      required<&RawPlan::hi>("hi"));
  return layout;
}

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

// `index` has the explicit `Usize` kind and `pos` does not, so the two numbers are not described
// alike.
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

// Extra keys are collected rather than declared. For {"x": 1, "y": 2, "corner": true}, `x` and `y`
// fill their members and `corner` belongs to `keys`. Switching this to `describe_record` would
// leave `keys` unconnected to the JSON.
const RecordLayout& record_layout(std::type_identity<FlaggedPoint>) {
  static const RecordLayout layout = describe_collecting_record<FlaggedPoint, &FlaggedPoint::keys>(
      "FlaggedPoint", required<&FlaggedPoint::x>("x"), required<&FlaggedPoint::y>("y"));
  return layout;
}

// `extra` is a declared key that must be present, not a collector for undeclared ones as `keys` is
// in `FlaggedPoint`.
const RecordLayout& record_layout(std::type_identity<Row>) {
  static const RecordLayout layout =
      describe_record<Row>("Row", kStrict, required<&Row::points>("points"), required<&Row::extra>("extra"));
  return layout;
}

// The keys match those of `FrameBounds`, yet the type needs its own overload:
// `std::type_identity<Box>` does not convert to `std::type_identity<FrameBounds>`, so one layout
// cannot serve both types.
const RecordLayout& record_layout(std::type_identity<Box>) {
  static const RecordLayout layout =
      describe_record<Box>("Box", kStrict, required<&Box::x>("x"), required<&Box::y>("y"),
                           required<&Box::width>("width"), required<&Box::height>("height"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<CandidatePart>) {
  using R = CandidatePart;
  static const RecordLayout layout =
      describe_record<R>("Part", kStrict, required<&R::bounds>("bounds"), required<&R::polys>("polys"));
  return layout;
}

// Shares the text name "Group" with `RailGroup` further down, which holds `required` and `copies`
// instead. Here the reference, the parts and the lines must all be given.
const RecordLayout& record_layout(std::type_identity<CandidateGroup>) {
  using R = CandidateGroup;
  static const RecordLayout layout = describe_record<R>(
      "Group", kStrict, required<&R::reference>("reference"), required<&R::parts>("parts"),
      required<&R::lines>("lines"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Query>) {
  static const RecordLayout layout = describe_record<Query>(
      "Query", kStrict, required<&Query::y>("y"), required<&Query::lo>("lo"), required<&Query::hi>("hi"));
  return layout;
}

// The measurement keys have no unit suffix here: `diameter`, `edge`, `step`, `profile` and
// `frameEdge`. `Distribution` spells them `diameterMm`, `edgeMm`, `stepMm`, `profileMm` and
// `frameEdgeMm`, so values cannot be copied between the two objects without renaming their keys.
const RecordLayout& record_layout(std::type_identity<CandidateRequest>) {
  using R = CandidateRequest;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::groups>("groups"), required<&R::queries>("queries"),
      required<&R::diameter>("diameter"), required<&R::edge>("edge"), required<&R::step>("step"),
      required<&R::profile>("profile"), required<&R::frame_edge>("frameEdge"), required<&R::minimum>("minimum"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<CandidateAnswer>) {
  static const RecordLayout layout =
      describe_record<CandidateAnswer>("CandidateAnswer", kStrict, required<&CandidateAnswer::rows>("rows"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Rail>) {
  static const RecordLayout layout = describe_record<Rail>(
      "Rail", kStrict, required<&Rail::y>("y"), required<&Rail::runs>("runs"), required<&Rail::poly>("poly"));
  return layout;
}

// These keys carry the `Mm` suffix, which `CandidateRequest` and `MembersRequest` leave off. All
// eight are required when a distribution is present; whether it has to be present is up to the
// record that holds it.
const RecordLayout& record_layout(std::type_identity<Distribution>) {
  using R = Distribution;
  static const RecordLayout layout = describe_record<R>(
      "Distribution", kStrict, required<&R::rails>("rails"), required<&R::polys>("polys"),
      required<&R::diameter_mm>("diameterMm"), required<&R::edge_mm>("edgeMm"), required<&R::step_mm>("stepMm"),
      required<&R::profile_mm>("profileMm"), required<&R::frame_edge_mm>("frameEdgeMm"),
      required<&R::min_support_mm>("minSupportMm"));
  return layout;
}

// `required` appears twice with different meanings: the helper that marks a field as mandatory,
// and the member `R::required` that it describes. The qualified `&R::required` keeps them apart.
const RecordLayout& record_layout(std::type_identity<SpacingItem>) {
  using R = SpacingItem;
  static const RecordLayout layout =
      describe_record<R>("Item", kStrict, required<&R::selected>("selected"),
                         required<&R::required, Usize>("required"), required<&R::distribution>("distribution"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Spacing>) {
  static const RecordLayout layout = describe_record<Spacing>(
      "Spacing", kStrict, required<&Spacing::minimum>("minimum"), required<&Spacing::recommended>("recommended"));
  return layout;
}

// `distribution` has a default here, while `SpacingItem` insists on it. The other three keys must
// be present, `seed` among them.
const RecordLayout& record_layout(std::type_identity<Choice>) {
  using R = Choice;
  static const RecordLayout layout = describe_record<R>(
      "Choice", kStrict, required<&R::required, Usize>("required"), required<&R::rows>("rows"),
      required<&R::seed>("seed"), defaulted<&R::distribution>("distribution"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<RailRow>) {
  static const RecordLayout layout = describe_record<RailRow>(
      "RailRow", kStrict, required<&RailRow::y>("y"), required<&RailRow::top>("top"),
      required<&RailRow::bottom>("bottom"));
  return layout;
}

// Both numbers name the `Usize` kind explicitly. As in `SpacingItem`, `required` is the name of a
// struct member as well as of the helper around it.
const RecordLayout& record_layout(std::type_identity<RailGroup>) {
  static const RecordLayout layout =
      describe_record<RailGroup>("Group", kStrict, required<&RailGroup::required, Usize>("required"),
                                 required<&RailGroup::copies, Usize>("copies"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<RailSelection>) {
  using R = RailSelection;
  static const RecordLayout layout = describe_record<R>(
      "RailSelection", kStrict, required<&R::chosen>("chosen"), required<&R::score>("score"),
      required<&R::rows>("rows"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Member>) {
  using R = Member;
  static const RecordLayout layout =
      describe_record<R>("Member", kStrict, required<&R::a>("a"), required<&R::b>("b"), required<&R::poly>("poly"),
                         required<&R::pins>("pins"), required<&R::structural>("structural"));
  return layout;
}

// `connections` and `overhangs` are also the two required keys of `MemberCandidates`, so item and
// result use the same words for them. Renaming a key on one side leaves the other unchanged.
const RecordLayout& record_layout(std::type_identity<MemberItem>) {
  using R = MemberItem;
  static const RecordLayout layout = describe_record<R>(
      "Item", kStrict, required<&R::polys>("polys"), required<&R::lines>("lines"),
      required<&R::connections>("connections"), required<&R::overhangs>("overhangs"));
  return layout;
}

// `features` may be left out because it has a default; the other ten keys are required. On the
// result side, `MemberCandidates` may leave out its own `features` key, so neither direction can
// count on finding it.
const RecordLayout& record_layout(std::type_identity<MembersRequest>) {
  using R = MembersRequest;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::items>("items"), required<&R::shape>("shape"), required<&R::bars>("bars"),
      required<&R::rows>("rows"), required<&R::profile>("profile"), required<&R::diameter>("diameter"),
      required<&R::edge>("edge"), required<&R::frame_edge>("frameEdge"), required<&R::step>("step"),
      required<&R::minimum>("minimum"), defaulted<&R::features>("features"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<MemberCandidates>) {
  using R = MemberCandidates;
  static const RecordLayout layout = describe_record<R>(
      "MemberCandidates", kStrict, required<&R::connections>("connections"), required<&R::overhangs>("overhangs"),
      omitted_when_unset<&R::features>("features"));
  return layout;
}

// Has the same `left` and `right` keys as `Ends` in `frame_braces`, but is a separate type with
// the text name "End".
const RecordLayout& record_layout(std::type_identity<RailEnd>) {
  static const RecordLayout layout =
      describe_record<RailEnd>("End", kStrict, required<&RailEnd::left>("left"), required<&RailEnd::right>("right"));
  return layout;
}

// The optional rail end input is called `ends`, whereas `ShapeAnswer` returns the required key
// `railEnds`. An answer therefore cannot be sent back as a request without renaming at least that
// key.
const RecordLayout& record_layout(std::type_identity<ShapeRequest>) {
  using R = ShapeRequest;
  static const RecordLayout layout = describe_record<R>(
      "Shape", kStrict, required<&R::bounds>("bounds"), required<&R::rows>("rows"), required<&R::width>("width"),
      required<&R::extension>("extension"), optional<&R::ends>("ends"), required<&R::braces>("braces"),
      required<&R::overhangs>("overhangs"), required<&R::sides>("sides"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<AuditRequest>) {
  using R = AuditRequest;
  static const RecordLayout layout = describe_record<R>(
      "Audit", kStrict, required<&R::shape>("shape"), required<&R::pieces>("pieces"), required<&R::polys>("polys"));
  return layout;
}

// The text name "Covered" and the tag "covered" in the `GeometryRequest` layout are separate
// strings. Changing the name here does not change which tag callers send; the same holds for
// "Shape" and "Audit".
const RecordLayout& record_layout(std::type_identity<CoveredRequest>) {
  using R = CoveredRequest;
  static const RecordLayout layout =
      describe_record<R>("Covered", kStrict, required<&R::subjects>("subjects"), required<&R::polys>("polys"));
  return layout;
}

// Contains all seven keys of the `frame_braces` record `Shape` and five more: `polys`, `bars`,
// `extension`, `sides` and `overhangs`. `braces` is required here although that record gives it a
// default.
const RecordLayout& record_layout(std::type_identity<ShapeAnswer>) {
  using R = ShapeAnswer;
  static const RecordLayout layout = describe_record<R>(
      "ShapeAnswer", kStrict, required<&R::bounds>("bounds"), required<&R::polys>("polys"),
      required<&R::bars>("bars"), required<&R::rows>("rows"), required<&R::width>("width"),
      required<&R::extension>("extension"), required<&R::rail_ends>("railEnds"),
      required<&R::connections>("connections"), required<&R::connection_ids>("connectionIds"),
      required<&R::sides>("sides"), required<&R::braces>("braces"), required<&R::overhangs>("overhangs"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<AuditAnswer>) {
  using R = AuditAnswer;
  static const RecordLayout layout = describe_record<R>(
      "AuditAnswer", kStrict, required<&R::adds>("adds"), required<&R::hidden>("hidden"),
      required<&R::connected>("connected"));
  return layout;
}

// The value under `action` chooses the alternative held in `variant`, so "audit" means an audit
// request. The names are listed without their types, so a new one belongs at the same position as
// its alternative in the variant. The final argument is `true` here, whereas the other tagged
// layout passes none; keep that difference in mind when copying either call.
const TaggedLayout& tagged_layout(std::type_identity<GeometryRequest>) {
  static const TaggedLayout layout = describe_tagged_record<GeometryRequest, &GeometryRequest::variant>(
      "Request", "action", {"shape", "audit", "covered"}, true);
  return layout;
}

// This record and the next three, `Geometry`, `Members` and `Candidates`, hold their whole input
// under one `request` key. The remaining modes, from `Heights` to `Rails`, list their fields
// directly, so a new mode has to pick one of the two forms.
const RecordLayout& record_layout(std::type_identity<Features>) {
  static const RecordLayout layout =
      describe_record<Features>("Features", kStrict, required<&Features::request>("request"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Geometry>) {
  static const RecordLayout layout =
      describe_record<Geometry>("Geometry", kStrict, required<&Geometry::request>("request"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Members>) {
  static const RecordLayout layout =
      describe_record<Members>("Members", kStrict, required<&Members::request>("request"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Candidates>) {
  static const RecordLayout layout =
      describe_record<Candidates>("Candidates", kStrict, required<&Candidates::request>("request"));
  return layout;
}

// Just the vertical extent is passed, as the flat keys `boundsY` and `boundsHeight`, and not as a
// nested object with `x`, `y`, `width` and `height`. `Rails` uses the same two keys.
const RecordLayout& record_layout(std::type_identity<Heights>) {
  using R = Heights;
  static const RecordLayout layout = describe_record<R>(
      "Heights", kStrict, required<&R::lines>("lines"), required<&R::profile>("profile"),
      required<&R::bounds_y>("boundsY"), required<&R::bounds_height>("boundsHeight"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Distribute>) {
  static const RecordLayout layout =
      describe_record<Distribute>("Distribute", kStrict, required<&Distribute::items>("items"));
  return layout;
}

// Differs from `Distribute` by the additional `spacing`, which is required, so a body written for
// that mode is incomplete for this one.
const RecordLayout& record_layout(std::type_identity<Choose>) {
  static const RecordLayout layout = describe_record<Choose>(
      "Choose", kStrict, required<&Choose::items>("items"), required<&Choose::spacing>("spacing"));
  return layout;
}

// The key is "auto" but the member is `automatic`, because `auto` is a C++ keyword and cannot name
// a member. This is one place where the key cannot be worked out from the member name.
const RecordLayout& record_layout(std::type_identity<Rails>) {
  using R = Rails;
  static const RecordLayout layout = describe_record<R>(
      "Rails", kStrict, required<&R::groups>("groups"), required<&R::candidates>("candidates"),
      required<&R::spacing>("spacing"), required<&R::profile>("profile"), required<&R::bounds_y>("boundsY"),
      required<&R::bounds_height>("boundsHeight"), required<&R::automatic>("auto"));
  return layout;
}

// `mode` selects one of eight alternatives, and the names follow the same order as the eight
// layouts above, from `Features` to `Rails`. A new mode needs its own `record_layout`, an
// alternative in `variant` and a name at the matching position here.
const TaggedLayout& tagged_layout(std::type_identity<Request>) {
  static const TaggedLayout layout = describe_tagged_record<Request, &Request::variant>(
      "Request", "mode",
      {"features", "geometry", "members", "candidates", "heights", "distribute", "choose", "rails"});
  return layout;
}

}  // namespace frame_rails

namespace frame_members {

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

// `lengthMm` and `axisLengthMm` are separate values and both must be given. The suffixes state the
// units, millimetres for lengths and degrees for the two cuts. `quantity` names no `Usize` kind,
// unlike `copies` in `RailGroup`, so its description follows the type of the member.
const RecordLayout& record_layout(std::type_identity<FrameMember>) {
  using R = FrameMember;
  static const RecordLayout layout = describe_record<R>(
      "FrameMember", kStrict, required<&R::profile_width_mm>("profileWidthMm"), required<&R::quantity>("quantity"),
      required<&R::length_mm>("lengthMm"), required<&R::axis_length_mm>("axisLengthMm"),
      required<&R::start_cut_deg>("startCutDeg"), required<&R::end_cut_deg>("endCutDeg"), required<&R::a>("a"),
      required<&R::b>("b"), required<&R::poly>("poly"));
  return layout;
}

}  // namespace frame_members

namespace frame_trim {

const RecordLayout& record_layout(std::type_identity<Segment>) {
  static const RecordLayout layout =
      describe_record<Segment>("Segment", kStrict, required<&Segment::a>("a"), required<&Segment::b>("b"));
  return layout;
}

// `rootY` is always required, even when the optional `roots` is present; the layout does not let
// one replace the other.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::chains>("chains"), required<&R::width>("width"), required<&R::root_y>("rootY"),
      required<&R::sign>("sign"), optional<&R::roots>("roots"));
  return layout;
}

// `index` is a separate number in the record, described as `Usize`, so a reader need not rely on
// the position of a member in the output.
const RecordLayout& record_layout(std::type_identity<TrimmedMember>) {
  using R = TrimmedMember;
  static const RecordLayout layout =
      describe_record<R>("TrimmedMember", kStrict, required<&R::index, Usize>("index"), required<&R::a>("a"),
                         required<&R::b>("b"), required<&R::poly>("poly"), required<&R::length_mm>("lengthMm"));
  return layout;
}

}  // namespace frame_trim

namespace frame_merge {

// Identical in keys to the `frame_trim` record `Segment`, but lookup goes by C++ type, so each
// needs its own overload. A field added to one does not reach the other.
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

// Both `i` and `j` are explicit `Usize` values, while a `ButtProposal` carries `j` alone and
// leaves `i` in its request. The remaining four keys are the same in both proposals.
const RecordLayout& record_layout(std::type_identity<MergeProposal>) {
  using R = MergeProposal;
  static const RecordLayout layout = describe_record<R>(
      "MergeProposal", kStrict, required<&R::i, Usize>("i"), required<&R::j, Usize>("j"), required<&R::a>("a"),
      required<&R::b>("b"), required<&R::poly>("poly"), required<&R::length_mm>("lengthMm"));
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

// Has no `poly`, unlike `MergeProposal` and `TrimmedMember`, so code that needs an outline cannot
// take it from this record.
const RecordLayout& record_layout(std::type_identity<Piece>) {
  static const RecordLayout layout = describe_record<Piece>(
      "Piece", kStrict, required<&Piece::a>("a"), required<&Piece::b>("b"), required<&Piece::length_mm>("lengthMm"));
  return layout;
}

}  // namespace frame_pieces

namespace frame_direction {

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::points>("points"));
  return layout;
}

// `vertical` and `x` are spelled as in the `frame_fit` request, which requires both, so they can
// be carried over under the same keys. `start` and `end` are described as `Usize` values, with no
// rule here about their order.
const RecordLayout& record_layout(std::type_identity<NodeDirection>) {
  using R = NodeDirection;
  static const RecordLayout layout =
      describe_record<R>("NodeDirection", kStrict, required<&R::start, Usize>("start"), required<&R::end, Usize>("end"),
                         required<&R::vertical>("vertical"), required<&R::x>("x"));
  return layout;
}

}  // namespace frame_direction

namespace frame_analysis {

// The list key is `parts`, not `items` as in several other requests, so a body built for one of
// those does not fit.
const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::parts>("parts"));
  return layout;
}

}  // namespace frame_analysis

}  // namespace brennholt::models
