#pragma once
// Records of the services around the nesting runs: the gap audit, copy identity, polygon
// preflight, common axis and proxy polygon requests with their answers, and the pattern pair
// record. All strict except `PatternPair`, which skips keys it does not declare.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "records/pair_kind.hpp"
#include "records/points.hpp"
#include "records/record_layout.hpp"

namespace brennholt::models {

// A point of the audit, identity and preflight records: [x, y].
struct PointPair {
  double x = 0;
  double y = 0;
  friend bool operator==(const PointPair&, const PointPair&) = default;
};
template <>
struct DefaultKindOf<PointPair> {
  using type = PairKind<PointPair, F64, &PointPair::x, &PointPair::y>;
};

// One pair record of the pattern runs: the element of a staged request's `wide` list, each
// pair the relative pair search answers, and the form of each pair value a pattern run's
// policy stage yields. `contact` and `score` are written only when set.
struct PatternPair {
  double angle = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  double dcx = 0;
  double dcy = 0;
  double density = 0;
  double inter = 0;
  double pre = 0;
  std::optional<double> contact;
  std::optional<double> score;
};
const RecordLayout& record_layout(std::type_identity<PatternPair>);

// The reply of `native_proxy_polygon`; the command answers null when there is none.
struct ProxyPolygon {
  std::vector<FramePoint> points;
  double min_x = 0;
  double min_y = 0;
  std::size_t components = 0;
  bool used_hull = false;
};
const RecordLayout& record_layout(std::type_identity<ProxyPolygon>);

// The reply text: null for no polygon, else the object.
std::string write_proxy_polygon(const std::optional<ProxyPolygon>& polygon);

}  // namespace brennholt::models

namespace brennholt::models::proxy_polygon {

struct Request {
  std::vector<std::vector<PointPair>> paths;  // closed outlines, millimetres
  std::vector<PointPair> cleaned;             // a simplified copy of a single outline; may be empty
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::proxy_polygon

namespace brennholt::models::gap_audit {

struct Placement {
  std::vector<PointPair> points;
  std::size_t root_index = 0;
};
const RecordLayout& record_layout(std::type_identity<Placement>);

struct Request {
  std::vector<Placement> placed;
  double target = 0;
  double margin = 0;
  double boundary_offset = 0;
  double strip_height = 0;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The answer. Unset distances and pair: nothing was measured.
struct GapAudit {
  std::optional<double> min_gap;
  std::optional<double> min_boundary;
  std::optional<std::array<std::uint64_t, 2>> pair;  // the root indices, the earlier placement first
  std::uint64_t checked = 0;
  bool gap_ok = true;
  bool margin_ok = true;
};
const RecordLayout& record_layout(std::type_identity<GapAudit>);

}  // namespace brennholt::models::gap_audit

namespace brennholt::models::copy_identity {

struct Shape {
  std::string roles;  // shapes match only when these texts are equal
  std::vector<PointPair> points;
  bool cyclic = false;  // default
};
const RecordLayout& record_layout(std::type_identity<Shape>);

struct Request {
  std::vector<std::optional<Shape>> shapes;  // null: a group without a description
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The motion that carries shape `base` onto this shape: (c·x − s·y + tx, s·x + c·y + ty).
struct CopyTransform {
  std::size_t base = 0;
  double angle = 0;  // radians
  double c = 1;
  double s = 0;
  double tx = 0;
  double ty = 0;
  double error = 0;  // millimetres
  friend bool operator==(const CopyTransform&, const CopyTransform&) = default;
};
const RecordLayout& record_layout(std::type_identity<CopyTransform>);

// The answer: one transform per shape, in request order.
std::string write_copy_transforms(const std::vector<CopyTransform>& transforms);

}  // namespace brennholt::models::copy_identity

namespace brennholt::models::polygon_preflight {

struct Request {
  std::vector<PointPair> points;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The first defect of a ring: a zero-length edge (edge_a = edge_b, degenerate) or the first
// pair of non-adjacent edges that cross or touch.
struct PreflightHit {
  std::size_t edge_a = 0;
  std::size_t edge_b = 0;
  bool degenerate = false;
  friend bool operator==(const PreflightHit&, const PreflightHit&) = default;
};
const RecordLayout& record_layout(std::type_identity<PreflightHit>);

// The answer: null for a clean ring, else the hit.
std::string write_preflight_hit(const std::optional<PreflightHit>& hit);

}  // namespace brennholt::models::polygon_preflight

namespace brennholt::models::common_axis {

enum class Mode { coarse, fine, continuous, winner };
std::span<const std::string_view> enum_names(std::type_identity<Mode>);

struct Record {
  double phi = 0;
  double width = 0;
  std::optional<double> density;
};
const RecordLayout& record_layout(std::type_identity<Record>);

struct Request {
  Mode mode = Mode::coarse;
  std::vector<double> all;
  std::vector<double> first;
  std::vector<Record> records;
};
const RecordLayout& record_layout(std::type_identity<Request>);

struct AxisResult {
  std::vector<double> probes;      // degrees
  std::vector<std::size_t> order;  // record indices, best first
  bool needs_fine = false;
};
const RecordLayout& record_layout(std::type_identity<AxisResult>);

}  // namespace brennholt::models::common_axis
