#pragma once
// Records of the two proxy commands that turn outlines into one polygon in millimetres:
// `native_vector_proxy` (the largest solid outline of a rigidly placed group) and
// `native_proxy_normalize` (one outline chosen and normalised, in plain or offset units).
// Requests are strict; answers are written back, null when there is no polygon.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "records/points.hpp"
#include "records/raster_service_records.hpp"
#include "records/record_layout.hpp"

namespace brennholt::models {

// A point of a proxy answer, written as {"x", "y"}.
using ProxyPoint = FramePoint;

}  // namespace brennholt::models

namespace brennholt::models::vector_proxy {

// One solid outline of the group, in drawing units.
struct Candidate {
  std::vector<PointPair> points;
  double area = 0;  // absolute, as the page computed it
};
const RecordLayout& record_layout(std::type_identity<Candidate>);

struct Request {
  std::vector<Candidate> candidates;
  std::array<double, 6> matrix{};  // a, b, c, d, e, f: x′ = a·x + c·y + e, y′ = b·x + d·y + f
  double upm = 0;                  // drawing units per millimetre
};
const RecordLayout& record_layout(std::type_identity<Request>);

struct VectorProxy {
  std::vector<ProxyPoint> points;  // millimetres, the bounding box's lower corner at 0
  double absolute_min_x_mm = 0;
  double absolute_min_y_mm = 0;
  double width = 0;
  double height = 0;
  std::size_t source_polygons = 0;
  std::size_t point_count = 0;
  bool vector = true;
  double rigid_error = 0;
};
const RecordLayout& record_layout(std::type_identity<VectorProxy>);

std::string write_vector_proxy(const std::optional<VectorProxy>& proxy);

}  // namespace brennholt::models::vector_proxy

namespace brennholt::models::proxy_normalize {

// "plain": millimetres; "offset": millimetres × 10,000 (the page's clipping grid).
enum class Mode { plain, offset };
std::span<const std::string_view> enum_names(std::type_identity<Mode>);

struct Request {
  Mode mode = Mode::plain;
  std::vector<std::vector<PointPair>> paths;
};
const RecordLayout& record_layout(std::type_identity<Request>);

struct NormalizedProxy {
  std::vector<ProxyPoint> points;  // the chosen outline in millimetres
  std::vector<PointPair> data;     // the same, shifted so that the smallest x and y are 0
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
  std::size_t components = 0;
  std::size_t selected = 0;
  std::optional<polygon_preflight::PreflightHit> hit;
};
const RecordLayout& record_layout(std::type_identity<NormalizedProxy>);

std::string write_normalized_proxy(const std::optional<NormalizedProxy>& proxy);

}  // namespace brennholt::models::proxy_normalize
