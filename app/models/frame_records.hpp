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
#include <vector>

#include <nlohmann/json.hpp>

#include "app/models/points.hpp"
#include "app/models/record_layout.hpp"

namespace brennholt::models {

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
  Polyline runs;  // default empty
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

}  // namespace frame_butt

namespace frame_braces {

struct Bounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};
const RecordLayout& record_layout(std::type_identity<Bounds>);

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

}  // namespace frame_direction

namespace frame_analysis {

struct Request {
  std::vector<Polylines> parts;  // per part, its contours
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace frame_analysis

}  // namespace brennholt::models
