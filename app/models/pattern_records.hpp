#pragma once
// Records of the repeating-pattern commands: the fit, layout, refit, angle, staged, growth,
// basis, pipeline and policy requests and the records nested in them. All strict; every
// one also reads from the array form. Masks are one byte per pixel; sizes are pixels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/models/points.hpp"
#include "app/models/raster_service_records.hpp"
#include "app/models/record_layout.hpp"
#include "app/models/run_rows.hpp"

namespace brennholt::models::pattern {

using Mask = std::vector<std::uint8_t>;

// Cosine and sine of an angle (c, s) and of its negative (cc, ss).
struct Trig {
  double c = 0;
  double s = 0;
  double cc = 0;
  double ss = 0;
};
const RecordLayout& record_layout(std::type_identity<Trig>);

struct RawRaster {
  std::size_t w = 0;
  std::size_t h = 0;
  RunRows runs;
};
const RecordLayout& record_layout(std::type_identity<RawRaster>);

// A part variant of the layout and refit requests.
struct Variant {
  double w = 0;
  double h = 0;
  double x = 0;
  double y = 0;
  double pad = 0;
  std::optional<RawRaster> raw_raster;  // default unset; null reads unset
  RunRows solid;
  RunRows dilated;
};
const RecordLayout& record_layout(std::type_identity<Variant>);

}  // namespace brennholt::models::pattern

namespace brennholt::models::pattern_fit {

struct Basis {
  double cx = 0;
  double cy = 0;
  double angle = 0;
  double w = 0;
  double h = 0;
  std::optional<std::array<double, 4>> bounds;
};
const RecordLayout& record_layout(std::type_identity<Basis>);

struct RefinementBase {
  std::size_t count = 0;
  std::size_t capacity = 0;
  double used_w = 0;
  double used_h = 0;
};
const RecordLayout& record_layout(std::type_identity<RefinementBase>);

// Also the `fit` of the layout request.
struct Request {
  double part_w = 0;
  double part_h = 0;
  std::size_t family_count = 0;
  double sheet_w = 0;
  double sheet_h = 0;
  StrictPoint v1;
  StrictPoint v2;
  std::vector<Basis> basis;
  std::vector<std::array<double, 2>> phases;  // default empty
  std::optional<std::size_t> phase_grid;
  std::optional<std::array<double, 2>> phase_center;
  std::optional<RefinementBase> refinement_base;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_fit

namespace brennholt::models::pattern_layout {

struct Request {
  pattern_fit::Request fit;
  double angle = 0;
  std::vector<pattern::Variant> variants;  // default empty
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_layout

namespace brennholt::models::pattern_refit {

struct Basis {
  double cx = 0;
  double cy = 0;
  std::size_t variant = 0;
};
const RecordLayout& record_layout(std::type_identity<Basis>);

struct Request {
  StrictPoint raw_v1;
  StrictPoint raw_v2;
  std::vector<Basis> basis;
  std::vector<pattern::Variant> variants;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_refit

namespace brennholt::models::pattern_angle {

struct Request {
  std::size_t w = 0;
  std::size_t h = 0;
  pattern::Mask mask;
  std::size_t gap_px = 0;
  double area = 0;
  std::vector<double> rel_angles;
  double res_mm = 0;  // millimetres per pixel
  double window_px = 0;
  double baseline_tile = 0;
  std::size_t max_pairs = 0;
  bool free_growth = false;
  std::vector<pattern::Trig> trig;
  bool debug = false;
  std::optional<double> debug_angle;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_angle

namespace brennholt::models::pattern_staged {

struct Request {
  std::size_t w = 0;
  std::size_t h = 0;
  pattern::Mask mask;
  std::size_t gap_px = 0;
  double area = 0;
  std::vector<PatternPair> wide;
  double baseline_tile = 0;
  std::vector<pattern::Trig> trig;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_staged

namespace brennholt::models::pattern_growth {

struct Motif {
  double dcx = 0;
  double dcy = 0;
  double angle = 0;
};
const RecordLayout& record_layout(std::type_identity<Motif>);

struct Request {
  std::size_t w = 0;
  std::size_t h = 0;
  pattern::Mask mask;
  std::size_t gap_px = 0;
  double area = 0;
  std::size_t window_px = 0;
  std::vector<Motif> motifs;
  std::vector<pattern::Trig> trig;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_growth

namespace brennholt::models::pattern_basis {

// One copy of the basis: its centre and angle.
struct Basis {
  double cx = 0;
  double cy = 0;
  double angle = 0;
};
const RecordLayout& record_layout(std::type_identity<Basis>);

struct Request {
  std::size_t w = 0;
  std::size_t h = 0;
  pattern::Mask mask;
  std::size_t gap_px = 0;
  double item_area = 0;
  std::vector<Basis> basis;
  double angle = 0;
  double contact = 0;
  double inter = 0;
  double window_px = 0;
  double res_mm = 0;
  bool deep = false;
  bool debug = false;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_basis

namespace brennholt::models::pattern_pipeline {

struct Request {
  std::size_t w = 0;
  std::size_t h = 0;
  pattern::Mask mask;
  std::size_t gap_px = 0;
  double area = 0;
  std::vector<double> rel_angles;
  double res_mm = 0;
  std::size_t max_pairs = 0;
  std::size_t max_patterns = 0;
  bool free_growth = false;
  std::vector<pattern::Trig> trig;
  double growth_window_mm = 0;
  bool debug = false;
  std::optional<double> debug_angle;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_pipeline

namespace brennholt::models::pattern_policy {

enum class Mode {
  pair_pool,
  angle_local,
  angle_portfolio,
  continuation,
  merge_angle,
  final,
  preferred,
  refit_pool,
  finite_portfolio,
  frame_choice,
  fit_winners,
};
std::span<const std::string_view> enum_names(std::type_identity<Mode>);

struct Request {
  Mode mode = Mode::pair_pool;
  std::vector<nlohmann::json> list;  // candidate records, held unread
  std::optional<std::size_t> limit;
  std::vector<double> rel_angles;  // default empty
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_policy
