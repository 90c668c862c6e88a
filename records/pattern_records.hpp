#pragma once
// Records of the repeating-pattern commands: the learn, relative, fit, layout, refit, angle,
// staged, growth, basis, pipeline and policy requests and the records nested in them, and
// the lattice records the searches answer. All strict; every one also reads from the array
// form. Masks are one byte per pixel; sizes and vectors are pixels.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/points.hpp"
#include "records/raster_service_records.hpp"
#include "records/record_layout.hpp"
#include "records/run_rows.hpp"
#include "records/tagged_record.hpp"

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

// A lattice vector: dx to the right, dy downwards.
struct Vector {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  friend bool operator==(const Vector&, const Vector&) = default;
};
const RecordLayout& record_layout(std::type_identity<Vector>);

// One offset of a second copy from a first, with its measures.
struct PairVector {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  double density = 0;  // 2 × part area / box of both copies' frames
  double inter = 0;    // overlap of the two frames / frame area
  double pre = 0;      // density + 0.1 × inter
  double contact = 0;  // share of the second copy's outline along the first's gap zone
  double score = 0;    // density + 0.18 × contact + 0.08 × inter
};
const RecordLayout& record_layout(std::type_identity<PairVector>);

// A candidate lattice {i·v1 + j·v2} with its scores and the tiles it was checked on.
struct Pattern {
  Vector v1;
  Vector v2;
  double density = 0;
  double contact = 0;
  double score = 0;
  double base_score = 0;
  double cell_area = 0;
  std::string source;
  double tile_density = 0;
  double tile_density_avg = 0;
  double tile_density_min = 0;
  std::vector<double> tile_densities;
  std::vector<std::array<double, 2>> tile_boxes;  // [width, height] of each tile
};
const RecordLayout& record_layout(std::type_identity<Pattern>);

// The pattern as a JSON value with the keys in the order it is written, for documents
// that carry patterns among other values.
nlohmann::ordered_json pattern_to_value(const Pattern& pattern);

}  // namespace brennholt::models::pattern

namespace brennholt::models::pattern_learn {

struct Request {
  std::size_t w = 0;
  std::size_t h = 0;
  pattern::Mask mask;
  std::size_t gap_px = 0;
  double area = 0;  // 0: the mask's material pixels
  std::size_t max_pairs = 0;
};
const RecordLayout& record_layout(std::type_identity<Request>);

struct LearnResult {
  std::vector<pattern::PairVector> pairs;
  std::vector<pattern::Pattern> macro_patterns;
  std::uint64_t checks = 0;
  std::uint64_t lattice_tests = 0;
  std::uint64_t raw_pairs = 0;
};
const RecordLayout& record_layout(std::type_identity<LearnResult>);

}  // namespace brennholt::models::pattern_learn

namespace brennholt::models::pattern_relative {

// The centre of the second variant relative to the first's.
struct Seed {
  double dcx = 0;
  double dcy = 0;
};
const RecordLayout& record_layout(std::type_identity<Seed>);

struct Request {
  std::size_t w = 0;
  std::size_t h = 0;
  pattern::Mask mask;
  std::size_t variant_w = 0;
  std::size_t variant_h = 0;
  pattern::Mask variant_mask;
  double angle = 0;
  double area = 0;
  std::size_t gap_px = 0;
  std::optional<Seed> seed;  // absent or null: scan the whole neighbourhood
  double radius = 0;
  std::size_t xy_step = 0;
  bool loose = false;
  std::size_t limit = 0;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_relative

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
  // The last four may be absent (or left off the array form); null reads as absent.
  std::vector<std::array<double, 2>> phases;  // default empty
  std::optional<std::size_t> phase_grid;
  std::optional<std::array<double, 2>> phase_center;
  std::optional<RefinementBase> refinement_base;
};
const RecordLayout& record_layout(std::type_identity<Request>);

// One placed copy: the top-left corner of its turned box, its angle and its centre.
struct Placement {
  double x = 0;
  double y = 0;
  double angle = 0;
  double cx = 0;
  double cy = 0;
};
const RecordLayout& record_layout(std::type_identity<Placement>);

struct Result {
  std::vector<Placement> placed;
  std::uint64_t count = 0;
  std::uint64_t capacity = 0;
  double used_w = 0;
  double used_h = 0;
  std::uint64_t phase_index = 0;
  std::optional<double> phase_fu;  // written only when set
  std::optional<double> phase_fv;
  std::optional<bool> refinement_accepted;
};
const RecordLayout& record_layout(std::type_identity<Result>);

}  // namespace brennholt::models::pattern_fit

namespace brennholt::models::pattern_layout {

struct Request {
  pattern_fit::Request fit;
  double angle = 0;
  std::vector<pattern::Variant> variants;  // default empty
};
const RecordLayout& record_layout(std::type_identity<Request>);

// The chosen fit's keys followed by the vectors it was made with.
struct Result {
  std::vector<pattern_fit::Placement> placed;
  std::uint64_t count = 0;
  std::uint64_t capacity = 0;
  double used_w = 0;
  double used_h = 0;
  std::uint64_t phase_index = 0;
  std::optional<double> phase_fu;
  std::optional<double> phase_fv;
  std::optional<bool> refinement_accepted;
  StrictPoint fit_v1;
  StrictPoint fit_v2;
  bool refit_applied = false;
};
const RecordLayout& record_layout(std::type_identity<Result>);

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

struct RefitPair {
  StrictPoint v1;
  StrictPoint v2;
  double rank = 0;  // lower is better
};
const RecordLayout& record_layout(std::type_identity<RefitPair>);

}  // namespace brennholt::models::pattern_refit

namespace brennholt::models::pattern_compact {

// One placed copy of the compaction request, and of its answer.
struct Item {
  double x = 0;
  double y = 0;
  double cx = 0;
  double cy = 0;
  double w = 0;
  double h = 0;
  std::array<double, 4> solid{NAN, NAN, NAN, NAN};  // x0, y0, x1, y1 (exclusive); absent: not a number
  std::size_t variant = 0;
};
const RecordLayout& record_layout(std::type_identity<Item>);

struct Request {
  std::vector<Item> items;
  std::vector<pattern::Variant> variants;
  double gap_px = 0;
  bool derive_solid = false;  // default false
};
const RecordLayout& record_layout(std::type_identity<Request>);

struct CompactionResult {
  std::vector<Item> placed;
  double used_w = 0;
  double used_h = 0;
  double bbox_used_w = 0;
  double bbox_used_h = 0;
  bool solid_bounds = true;
  bool edge_compacted = true;
  double edge_shift_px = 0;
  std::uint64_t edge_rows_shifted = 0;
  double left_waste_px = 0;
  double solid_global_shift_px = 0;
};
const RecordLayout& record_layout(std::type_identity<CompactionResult>);

}  // namespace brennholt::models::pattern_compact

namespace brennholt::models::pattern_family {

struct Node {
  std::string tag;
  std::optional<std::string> d;  // absent or null: no path data
};
const RecordLayout& record_layout(std::type_identity<Node>);

struct Loop {
  std::string tag;
  std::vector<StrictPoint> points;
};
const RecordLayout& record_layout(std::type_identity<Loop>);

struct Part {
  std::optional<std::string> signature;
  std::vector<Loop> loops;
  std::size_t w = 0;
  std::size_t h = 0;
  std::size_t count = 0;
  pattern::Mask mask;
  double area_mm2 = 0;
};
const RecordLayout& record_layout(std::type_identity<Part>);

struct Paths {
  double upm = 0;
  std::vector<std::vector<Node>> groups;
};
const RecordLayout& record_layout(std::type_identity<Paths>);

struct Families {
  double upm = 0;
  std::vector<Part> parts;
};
const RecordLayout& record_layout(std::type_identity<Families>);

// Tagged by `mode`: "paths" or "families".
struct Request {
  std::variant<Paths, Families> variant;
};
const TaggedLayout& tagged_layout(std::type_identity<Request>);

struct PathsAnswer {
  std::vector<std::optional<std::string>> signatures;  // null: no signature from path data
};
const RecordLayout& record_layout(std::type_identity<PathsAnswer>);

struct PatternFamily {
  std::string signature;
  std::string signature_mode;  // "VECTOR" or "RASTER"
  std::vector<std::size_t> indices;
};
const RecordLayout& record_layout(std::type_identity<PatternFamily>);

struct FamiliesAnswer {
  std::vector<PatternFamily> families;
  std::vector<std::string> raster_hashes;
};
const RecordLayout& record_layout(std::type_identity<FamiliesAnswer>);

using FamilyResult = std::variant<PathsAnswer, FamiliesAnswer>;
std::string write_family_result(const FamilyResult& result);

}  // namespace brennholt::models::pattern_family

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
  double area = 0;
  std::size_t gap_px = 0;
  std::size_t max_pairs = 0;
  std::size_t max_patterns = 0;
  double res_mm = 0;
  std::vector<double> rel_angles;
  bool free_growth = false;
  double growth_window_mm = 0;
  std::vector<pattern::Trig> trig;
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
  std::size_t limit = 0;             // default 0
  std::vector<double> rel_angles;  // default empty
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::pattern_policy
