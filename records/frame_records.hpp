#pragma once
// Records of the sign-frame commands: the requests the mounting editor sends and the
// answers written back. Lengths are millimetres; points are frame points (other keys
// skipped). Every record here is strict and also reads from the array form, except
// `frame_braces::Brace`, which reads from objects only and keeps undeclared keys.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/points.hpp"
#include "records/record_layout.hpp"
#include "records/tagged_record.hpp"

namespace brennholt::models {

// A box whose corner is (x, y); from {x, y, width, height} or [x, y, width, height].
struct FrameBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};
const RecordLayout& record_layout(std::type_identity<FrameBounds>);

// Drilling profile of the fit and chain requests.
struct Drilling {
  double diameter_mm = 0;
  double edge_mm = 0;
  double frame_edge_mm = 0;
};
const RecordLayout& record_layout(std::type_identity<Drilling>);

// One fitted member: the fit answer is a list of them, the chain answer groups them.
struct SegmentResult {
  FramePoint a;
  FramePoint b;
  std::array<FramePoint, 4> poly;
  double length_mm = 0;
  bool verticalized = false;
  double fraction = 0;
  double cost = 0;
  std::optional<bool> drillable;           // left out when unset
  std::optional<double> covered_fraction;  // left out when unset
};
const RecordLayout& record_layout(std::type_identity<SegmentResult>);

namespace frame_traces {

struct Rail {
  double left = 0;
  double right = 0;
};
const RecordLayout& record_layout(std::type_identity<Rail>);

struct Prepare {
  Polylines lines;
  Polylines polys;
  double width = 0;
  std::int32_t sign = 0;
};
const RecordLayout& record_layout(std::type_identity<Prepare>);

struct Item {
  Polylines runs;  // default empty
  double y = 0;
  Rail rail;
  std::optional<Prepare> prepare;
};
const RecordLayout& record_layout(std::type_identity<Item>);

struct Request {
  std::vector<Item> items;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The answer is a list of them, in the engine's order.
struct TraceResult {
  std::vector<Polyline> paths;
  double maximum = 0;
};
const RecordLayout& record_layout(std::type_identity<TraceResult>);

}  // namespace frame_traces

namespace frame_fit {

struct Request {
  FramePoint a;
  FramePoint b;
  double width = 0;
  bool vertical = false;
  double x = 0;
  Polylines polys;
  std::optional<Polylines> exact_polys;
  std::optional<Drilling> drilling;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace frame_fit

namespace frame_chain {

struct Cell {
  std::size_t count = 0;
  double cost = 0;
  std::size_t parent = 0;
};
const RecordLayout& record_layout(std::type_identity<Cell>);

// The page's judgement of the span the previous call asked about.
struct Answer {
  std::array<std::size_t, 2> span{};
  std::optional<double> cost;
};
const RecordLayout& record_layout(std::type_identity<Answer>);

// The search state, sent back by the page with each call; also written in the reply.
struct State {
  std::size_t i = 0;
  std::size_t j = 0;
  std::vector<std::optional<Cell>> dp;  // per node: the best chain so far, or null
  std::optional<std::array<std::size_t, 2>> pending;
};
const RecordLayout& record_layout(std::type_identity<State>);

struct Request {
  Polyline nodes;
  double width = 0;
  Polylines polys;
  std::optional<Polylines> exact_polys;
  Drilling drilling;
  std::optional<State> state;
  std::optional<Answer> answer;
};
const RecordLayout& record_layout(std::type_identity<Request>);

struct Reply {
  State state;
  std::optional<std::array<std::size_t, 2>> span;
  std::vector<std::vector<SegmentResult>> groups;
  std::optional<std::vector<std::array<std::size_t, 2>>> chain;
  bool done = false;
};
const RecordLayout& record_layout(std::type_identity<Reply>);

}  // namespace frame_chain

namespace frame_accept {

// A straight member: its axis ends and its outline's four corners.
struct Segment {
  FramePoint a;
  FramePoint b;
  std::array<FramePoint, 4> poly;
};
const RecordLayout& record_layout(std::type_identity<Segment>);

struct Request {
  std::vector<Segment> segments;
  Polylines polys;
  double profile_mm = 0;
  double diameter_mm = 0;
  double edge_mm = 0;
  double frame_edge_mm = 0;
  double minimum_hidden = 0;
  bool exact_coverage = false;  // default
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The answer holds one per segment.
struct DrillAcceptance {
  double hidden_fraction = 0;
  bool drillable = false;
  std::optional<double> covered_fraction;  // left out when not computed
};
const RecordLayout& record_layout(std::type_identity<DrillAcceptance>);

}  // namespace frame_accept

namespace frame_drilling {

using Segment = frame_accept::Segment;

struct Item {
  Polylines polys;
  std::vector<Segment> segments;
  double diameter_mm = 0;
  double edge_mm = 0;
  double profile_mm = 0;
  double frame_edge_mm = 0;
};
const RecordLayout& record_layout(std::type_identity<Item>);

struct Request {
  std::vector<Item> items;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The answer holds, per item and per segment, its positions in increasing axis position.
struct DrillPosition {
  double x = 0;
  double y = 0;
  double axis_position_mm = 0;
  bool off_axis = false;
};
const RecordLayout& record_layout(std::type_identity<DrillPosition>);
using Answer = std::vector<std::vector<std::vector<DrillPosition>>>;

}  // namespace frame_drilling

namespace frame_butt {

struct Segment {
  FramePoint a;
  FramePoint b;
  std::array<FramePoint, 4> poly;
  double length_mm = 0;
};
const RecordLayout& record_layout(std::type_identity<Segment>);

struct Request {
  std::vector<Segment> pieces;
  double width = 0;
  std::size_t i = 0;  // index into `pieces`
  bool start = false;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The answer is a list of them: piece `i` butted against piece `j`.
struct ButtProposal {
  std::size_t j = 0;
  FramePoint a;
  FramePoint b;
  std::array<FramePoint, 4> poly;
  double length_mm = 0;
};
const RecordLayout& record_layout(std::type_identity<ButtProposal>);

}  // namespace frame_butt

namespace frame_braces {

using Bounds = FrameBounds;

struct Frame {
  double profile_mm = 0;
  double edge_mm = 0;
  double min_support_mm = 0;
  double brace_step_mm = 0;
  double brace_gap_mm = 0;
  std::vector<std::int64_t> suppressed_owners;
};
const RecordLayout& record_layout(std::type_identity<Frame>);

struct Part {
  std::int64_t owner = 0;
  Bounds box;
  Polylines polys;
  Polylines lines;
  std::vector<double> vertical_xs;
};
const RecordLayout& record_layout(std::type_identity<Part>);

// Read from an object only; keys other than topX and bottomX travel with the brace unread.
struct Brace {
  double top_x = 0;
  double bottom_x = 0;
  nlohmann::json other_keys = nlohmann::json::object();
};
const RecordLayout& record_layout(std::type_identity<Brace>);

struct Ends {
  double left = 0;
  double right = 0;
};
const RecordLayout& record_layout(std::type_identity<Ends>);

struct Settings {
  double diameter_mm = 0;
  double edge_mm = 0;
  double step_mm = 0;
};
const RecordLayout& record_layout(std::type_identity<Settings>);

struct Shape {
  std::array<double, 2> rows{};
  double width = 0;
  std::vector<Ends> rail_ends;
  Bounds bounds;
  std::vector<std::array<FramePoint, 2>> connections;
  std::vector<std::string> connection_ids;
  std::vector<Brace> braces;  // default empty
};
const RecordLayout& record_layout(std::type_identity<Shape>);

struct Request {
  std::string mode;
  Shape shape;
  std::vector<Part> parts;
  std::optional<Settings> settings;
  Frame frame;
  std::optional<std::vector<Brace>> manual;
  std::optional<std::string> id;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace frame_braces

namespace frame_rails {

struct LineSegment {
  std::string kind;  // the drawing command; "L" for straight segments
  Polyline p;
};
const RecordLayout& record_layout(std::type_identity<LineSegment>);

struct Line {
  Polyline points;
  std::vector<LineSegment> segments;
  bool start_end = false;
  bool end_end = false;
  bool looped = false;
};
const RecordLayout& record_layout(std::type_identity<Line>);

// Placement features (mode "features").
struct RawPlan {
  Polyline points;
  std::vector<double> ls;
  double length = 0;
  bool looped = false;
  double lo = 0;
  double hi = 0;
};
const RecordLayout& record_layout(std::type_identity<RawPlan>);

struct RawItem {
  std::vector<RawPlan> plans;
  std::vector<Line> curves;
  bool features = false;
};
const RecordLayout& record_layout(std::type_identity<RawItem>);

struct RawRequest {
  std::vector<RawItem> items;
};
const RecordLayout& record_layout(std::type_identity<RawRequest>);

struct FeatureHit {
  std::size_t index = 0;
  double pos = 0;
};
const RecordLayout& record_layout(std::type_identity<FeatureHit>);

struct FeatureNode {
  FramePoint q;
  std::vector<FeatureHit> hits;
};
const RecordLayout& record_layout(std::type_identity<FeatureNode>);

// The answer of mode "features" is a list of them, in the engine's order.
struct FeatureResult {
  std::vector<std::vector<double>> corners;
  std::vector<Polyline> curved;
  std::vector<FeatureNode> nodes;
};
const RecordLayout& record_layout(std::type_identity<FeatureResult>);

// A rail point: x and y, and every further key kept with its JSON value (null or an object
// keyed in byte order). Read from an object only; written x, y, then the kept keys.
struct FlaggedPoint {
  double x = 0;
  double y = 0;
  nlohmann::json keys;
};
const RecordLayout& record_layout(std::type_identity<FlaggedPoint>);
using FlaggedPoints = std::vector<FlaggedPoint>;

// Candidate support points of one letter group on one rail.
struct Row {
  FlaggedPoints points;
  FlaggedPoints extra;  // used only to reach a required count
};
const RecordLayout& record_layout(std::type_identity<Row>);

// Mode "candidates".
struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};
const RecordLayout& record_layout(std::type_identity<Box>);

struct CandidatePart {
  Box bounds;
  Polylines polys;
};
const RecordLayout& record_layout(std::type_identity<CandidatePart>);

struct CandidateGroup {
  CandidatePart reference;
  std::vector<CandidatePart> parts;
  std::vector<Line> lines;
};
const RecordLayout& record_layout(std::type_identity<CandidateGroup>);

struct Query {
  double y = 0;
  double lo = 0;
  double hi = 0;
};
const RecordLayout& record_layout(std::type_identity<Query>);

struct CandidateRequest {
  std::vector<CandidateGroup> groups;
  std::vector<Query> queries;
  double diameter = 0;
  double edge = 0;
  double step = 0;
  double profile = 0;
  double frame_edge = 0;
  double minimum = 0;
};
const RecordLayout& record_layout(std::type_identity<CandidateRequest>);

// Per query, one row per group.
struct CandidateAnswer {
  std::vector<std::vector<Row>> rows;
};
const RecordLayout& record_layout(std::type_identity<CandidateAnswer>);

// Modes "distribute" and "choose".
struct Rail {
  double y = 0;
  std::vector<FlaggedPoints> runs;
  Polyline poly;
};
const RecordLayout& record_layout(std::type_identity<Rail>);

struct Distribution {
  std::vector<Rail> rails;
  Polylines polys;
  double diameter_mm = 0;
  double edge_mm = 0;
  double step_mm = 0;
  double profile_mm = 0;
  double frame_edge_mm = 0;
  double min_support_mm = 0;
};
const RecordLayout& record_layout(std::type_identity<Distribution>);

struct SpacingItem {
  FlaggedPoints selected;
  std::size_t required = 0;
  Distribution distribution;
};
const RecordLayout& record_layout(std::type_identity<SpacingItem>);

struct Spacing {
  double minimum = 0;
  double recommended = 0;
};
const RecordLayout& record_layout(std::type_identity<Spacing>);

struct Choice {
  std::size_t required = 0;
  std::vector<Row> rows;
  FlaggedPoints seed;
  std::optional<Distribution> distribution;  // absent or null: none
};
const RecordLayout& record_layout(std::type_identity<Choice>);

// Mode "rails".
struct RailRow {
  double y = 0;
  std::vector<Row> top;
  std::vector<Row> bottom;
};
const RecordLayout& record_layout(std::type_identity<RailRow>);

struct RailGroup {
  std::size_t required = 0;
  std::size_t copies = 0;
};
const RecordLayout& record_layout(std::type_identity<RailGroup>);

struct RailSelection {
  std::vector<FlaggedPoints> chosen;
  std::array<double, 6> score{};
  std::array<double, 2> rows{};
};
const RecordLayout& record_layout(std::type_identity<RailSelection>);

// Mode "members": the member candidate request.
struct Member {
  FramePoint a;
  FramePoint b;
  Polyline poly;
  FlaggedPoints pins;
  bool structural = false;
};
const RecordLayout& record_layout(std::type_identity<Member>);

struct MemberItem {
  Polylines polys;
  std::vector<Line> lines;
  std::vector<Member> connections;
  std::vector<Member> overhangs;
};
const RecordLayout& record_layout(std::type_identity<MemberItem>);

struct MembersRequest {
  std::vector<MemberItem> items;
  Polylines shape;
  Polylines bars;
  std::array<double, 2> rows{};
  double profile = 0;
  double diameter = 0;
  double edge = 0;
  double frame_edge = 0;
  double step = 0;
  double minimum = 0;
  bool features = false;  // default
};
const RecordLayout& record_layout(std::type_identity<MembersRequest>);

// The members mode answers one per item: a row per connection, one row for the item's overhang
// supports and, when asked for, its placement features (left out otherwise).
struct MemberCandidates {
  std::vector<Row> connections;
  Row overhangs;
  std::optional<FlaggedPoints> features;
};
const RecordLayout& record_layout(std::type_identity<MemberCandidates>);

// Mode "geometry": a request tagged by `action`.
struct RailEnd {
  double left = 0;
  double right = 0;
};
const RecordLayout& record_layout(std::type_identity<RailEnd>);

struct ShapeRequest {
  FrameBounds bounds;
  std::array<double, 2> rows{};
  double width = 0;
  double extension = 0;
  std::optional<std::vector<RailEnd>> ends;  // absent or null: the default ends
  std::vector<nlohmann::json> braces;
  std::vector<nlohmann::json> overhangs;
  nlohmann::json sides;
};
const RecordLayout& record_layout(std::type_identity<ShapeRequest>);

struct AuditRequest {
  Polylines shape;
  Polylines pieces;
  Polylines polys;
};
const RecordLayout& record_layout(std::type_identity<AuditRequest>);

struct CoveredRequest {
  Polylines subjects;
  Polylines polys;
};
const RecordLayout& record_layout(std::type_identity<CoveredRequest>);

// The shape action's answer: the union of the bars and what went into it.
struct ShapeAnswer {
  FrameBounds bounds;
  Polylines polys;
  Polylines bars;
  std::array<double, 2> rows{};
  double width = 0;
  double extension = 0;
  std::vector<RailEnd> rail_ends;
  std::vector<std::array<FramePoint, 2>> connections;
  std::vector<nlohmann::json> connection_ids;
  nlohmann::json sides;
  std::vector<nlohmann::json> braces;
  std::vector<nlohmann::json> overhangs;
};
const RecordLayout& record_layout(std::type_identity<ShapeAnswer>);

struct AuditAnswer {
  std::vector<nlohmann::json> adds;  // booleans
  std::vector<double> hidden;
  bool connected = false;
};
const RecordLayout& record_layout(std::type_identity<AuditAnswer>);

// The tag may also be the variant's index 0, 1 or 2.
struct GeometryRequest {
  std::variant<ShapeRequest, AuditRequest, CoveredRequest> variant;
};
const TaggedLayout& tagged_layout(std::type_identity<GeometryRequest>);

// The request of the rail command, tagged by `mode`; the variants in the order of their names.
struct Features {
  RawRequest request;
};
const RecordLayout& record_layout(std::type_identity<Features>);

struct Geometry {
  GeometryRequest request;
};
const RecordLayout& record_layout(std::type_identity<Geometry>);

struct Members {
  MembersRequest request;
};
const RecordLayout& record_layout(std::type_identity<Members>);

struct Candidates {
  CandidateRequest request;
};
const RecordLayout& record_layout(std::type_identity<Candidates>);

struct Heights {
  std::vector<FlaggedPoints> lines;
  double profile = 0;
  double bounds_y = 0;
  double bounds_height = 0;
};
const RecordLayout& record_layout(std::type_identity<Heights>);

struct Distribute {
  std::vector<SpacingItem> items;
};
const RecordLayout& record_layout(std::type_identity<Distribute>);

struct Choose {
  std::vector<Choice> items;
  Spacing spacing;
};
const RecordLayout& record_layout(std::type_identity<Choose>);

struct Rails {
  std::vector<RailGroup> groups;
  std::vector<RailRow> candidates;
  Spacing spacing;
  double profile = 0;
  double bounds_y = 0;
  double bounds_height = 0;
  bool automatic = false;  // key `auto`
};
const RecordLayout& record_layout(std::type_identity<Rails>);

struct Request {
  std::variant<Features, Geometry, Members, Candidates, Heights, Distribute, Choose, Rails> variant;
};
const TaggedLayout& tagged_layout(std::type_identity<Request>);

}  // namespace frame_rails

namespace frame_members {

struct Item {
  Polyline poly;
  double width = 0;
};
const RecordLayout& record_layout(std::type_identity<Item>);

struct Request {
  std::vector<Item> items;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The answer holds one per item: the piece's cut data.
struct FrameMember {
  double profile_width_mm = 0;
  std::int64_t quantity = 1;
  double length_mm = 0;
  double axis_length_mm = 0;
  double start_cut_deg = 0;
  double end_cut_deg = 0;
  FramePoint a;
  FramePoint b;
  Polyline poly;
};
const RecordLayout& record_layout(std::type_identity<FrameMember>);

}  // namespace frame_members

namespace frame_trim {

struct Segment {
  FramePoint a;
  FramePoint b;
};
const RecordLayout& record_layout(std::type_identity<Segment>);

struct Request {
  std::vector<std::vector<Segment>> chains;
  double width = 0;
  double root_y = 0;
  double sign = 0;
  std::optional<std::array<bool, 2>> roots;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The answer holds, per chain, null or its trimmed members.
struct TrimmedMember {
  std::size_t index = 0;
  FramePoint a;
  FramePoint b;
  std::array<FramePoint, 4> poly;
  double length_mm = 0;
};
const RecordLayout& record_layout(std::type_identity<TrimmedMember>);
using Answer = std::vector<std::optional<std::vector<TrimmedMember>>>;

}  // namespace frame_trim

namespace frame_merge {

struct Segment {
  FramePoint a;
  FramePoint b;
};
const RecordLayout& record_layout(std::type_identity<Segment>);

struct Request {
  std::vector<Segment> pieces;
  double width = 0;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The answer is a list of them: pieces `i` and `j` as one.
struct MergeProposal {
  std::size_t i = 0;
  std::size_t j = 0;
  FramePoint a;
  FramePoint b;
  std::array<FramePoint, 4> poly;
  double length_mm = 0;
};
const RecordLayout& record_layout(std::type_identity<MergeProposal>);

}  // namespace frame_merge

namespace frame_pieces {

struct Request {
  Polylines paths;
  Polylines polys;
  double width = 0;
  double step = 0;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The answer holds, per path, its straight pieces.
struct Piece {
  FramePoint a;
  FramePoint b;
  double length_mm = 0;
};
const RecordLayout& record_layout(std::type_identity<Piece>);
using Answer = std::vector<std::vector<Piece>>;

}  // namespace frame_pieces

namespace frame_direction {

struct Request {
  Polyline points;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// Whether the stretch of nodes `start` … `end` runs vertically, and at which x.
struct NodeDirection {
  std::size_t start = 0;
  std::size_t end = 0;
  bool vertical = false;
  double x = 0;
};
const RecordLayout& record_layout(std::type_identity<NodeDirection>);

}  // namespace frame_direction

namespace frame_analysis {

struct Request {
  std::vector<Polylines> parts;  // per part, its contours
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace frame_analysis

}  // namespace brennholt::models
