// The context of one relative-angle run: request check, variant cache, the guarded relative
// pair call, progress and debug records, the debug records of candidates, and the DIRECT
// lattice search of one pair.

#include <algorithm>
#include <cmath>

#include "records/record_reader.hpp"
#include "records/record_writer.hpp"
#include "nesting/pattern/pattern_angle.hpp"
#include "nesting/pattern/pattern_basis.hpp"
#include "nesting/pattern/pattern_relative.hpp"
#include "nesting/pattern/pattern_rotation.hpp"

namespace brennholt::pattern {
namespace {

using Json = nlohmann::json;

// A non-object, an absent key or a non-numeric value reads as 0, so a candidate that lacks a
// vector or a centre is drawn with zeros and does not throw.
double read_number(const Json& object, std::string_view key) {
  if (!object.is_object()) return 0;
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

// An absent key or a non-object gives a JSON null. The debug records can therefore carry a field
// with no value, and callers test the type before use. The value is returned as a copy,
// independent of the candidate.
Json copied(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

}  // namespace

// The mask check comes first and ends the test on failure, so the sizes used for the area bound
// below have already passed it. Non-finite numbers are refused one by one because a NaN would slip
// through plain range comparisons.
bool angle_request_is_valid(const AngleRequest& r) {
  if (!part_mask_is_valid(r.w, r.h, r.mask) || r.gap_px > 256) return false;
  if (!std::isfinite(r.area) || r.area <= 0 || r.area > static_cast<double>(r.w * r.h)) return false;
  if (r.rel_angles.empty() || r.rel_angles.size() > 720) return false;
  for (double a : r.rel_angles)
    if (!std::isfinite(a) || std::abs(a) > 1e7) return false;
  if (!std::isfinite(r.res_mm) || r.res_mm <= 0) return false;
  // The window must be a whole number of pixels from 24 to 100,000; 24.5 is refused although it
  // lies in range.
  if (!std::isfinite(r.window_px) || r.window_px != std::floor(r.window_px) || r.window_px < 24 ||
      r.window_px > 100'000)
    return false;
  if (!std::isfinite(r.baseline_tile) || r.baseline_tile < 0 || r.baseline_tile > 2) return false;
  if (r.max_pairs > 128 || !trig_table_is_valid(r.trig)) return false;
  // A missing debug angle is valid and means that no single angle is singled out, as
  // angle_debug_gate reads it.
  return !r.debug_angle || (std::isfinite(*r.debug_angle) && std::abs(*r.debug_angle) <= 1e7);
}

// The double fmod folds negative angles into one turn before rounding to the nearest half degree.
// For example, -90 becomes 270 and key 540, while 44.8 gives floor(89.6 + 0.5) = 90, which stands
// for 45 degrees.
std::uint16_t angle_variant_key(double degrees) {
  const double normalised = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
  const double twice = std::floor(2 * normalised + 0.5);
  return static_cast<std::uint16_t>(std::clamp(twice, 0.0, 720.0));
}

// The variant is built at the angle of the key and not at the angle asked for, so all requests
// that round to the same half degree share one mask. The entry is handed out as a shared pointer
// to const data, so a caller can hold it while the map grows.
std::expected<std::shared_ptr<const AngleVariant>, std::string> check_angle_variant_cache(AngleSearchContext& context,
                                                                                         double degrees) {
  if (stop_requested(context.stop)) return fail(kPatternStopped);
  const std::uint16_t key = angle_variant_key(degrees);
  if (const auto it = context.variants.find(key); it != context.variants.end()) return it->second;
  const double angle = key / 2.0;
  const AngleRequest& r = context.request;
  auto turned = build_angle_variant(r.w, r.h, r.mask, r.trig, angle, context.stop);
  if (!turned) return std::unexpected(turned.error());
  const std::uint64_t pixels = static_cast<std::uint64_t>(turned->width) * turned->height;
  // The limit covers the pixels of all the variants added in the run, and this function evicts
  // nothing. With 64,000,000 pixels, 64 variants of 1000 by 1000 fit and the next one fails. The
  // test comes before the count and the map change, so a refused variant leaves both as they were.
  if (context.cached_pixels + pixels > kAngleCachePixels) return fail(kAngleCacheExceeded);
  context.cached_pixels += pixels;
  // The stored angle is the rounded one, which keeps it in step with the mask. Later steps must
  // use it where they describe this mask.
  auto variant = std::make_shared<const AngleVariant>(
      AngleVariant{turned->width, turned->height, std::move(turned->mask), angle});
  context.variants.emplace(key, variant);
  return variant;
}

// The gap is a parameter and is not read from the request, so a caller can search at a gap other
// than the real one. The returned pairs come straight from the relative search.
std::expected<std::vector<PatternPair>, std::string> relative_pairs_at_angle(
    AngleSearchContext& context, double degrees, const std::optional<PatternPair>& seed, double radius,
    std::size_t xy_step, std::size_t gap_px, bool loose, std::size_t limit) {
  if (stop_requested(context.stop)) return fail(kPatternStopped);
  // The count is raised before the work and is shared with search_direct_lattice. The 100,000th
  // search still runs and the next one fails, whichever of the two kinds it is.
  if (++context.searches > kAngleSearchLimit) return fail(kAngleJobLimit);
  auto variant = check_angle_variant_cache(context, degrees);
  if (!variant) return std::unexpected(variant.error());
  const AngleRequest& r = context.request;
  const AngleVariant& v = **variant;
  // The angle passed along is the variant's rounded angle, not the degrees argument, so it matches
  // the mask beside it.
  models::pattern_relative::Request request{r.w,     r.h,   r.mask, v.width, v.height, v.mask, v.angle, r.area,
                                            gap_px, std::nullopt, radius, xy_step, loose, limit};
  // Only the offset of the seed pair is used; its angle, density and contact have no effect here.
  if (seed) request.seed = models::pattern_relative::Seed{seed->dcx, seed->dcy};
  return search_relative_pairs(std::move(request), context.stop);
}

void angle_progress_payload(const AngleSearchContext& context, std::string_view phase, double progress) {
  send_progress_record(context.sink, phase, progress);
}

// With a debug angle set, the tolerance of 0.51 lets the half-degree neighbours through: a debug
// angle of 90 admits 89.5, 90 and 90.5 but not 91.
bool angle_debug_gate(const AngleSearchContext& context, double degrees) {
  const AngleRequest& r = context.request;
  return r.debug && (!r.debug_angle || std::abs(degrees - *r.debug_angle) < 0.51);
}

// The gate is tested here as well, so callers may send a record without testing it first. The
// type, stage and angle keys are written last and replace entries of the same name in the record.
void angle_debug_payload(const AngleSearchContext& context, std::string_view stage, double degrees, Json record) {
  if (!angle_debug_gate(context, degrees) || !context.sink) return;
  if (!record.is_object()) record = Json::object();
  record["type"] = "debug";
  record["stage"] = stage;
  record["angle"] = degrees;
  context.sink(record);
}

// Lays copies of the candidate's basis over the lattice until the window is covered or 360
// placements are reached. It reads the keys that basis_candidate_value writes, so a key renamed
// there would silently turn into zeros or an empty list here.
Json describe_lattice_candidate(const AngleSearchContext& context, const Json& candidate) {
  const AngleRequest& r = context.request;
  const Json v1 = copied(candidate, "v1"), v2 = copied(candidate, "v2");
  const double v1x = read_number(v1, "dx"), v1y = read_number(v1, "dy");
  const double v2x = read_number(v2, "dx"), v2y = read_number(v2, "dy");
  // The display phase is given in fractions of the two vectors. A phase of 0.5 and 0 moves the
  // whole picture by half of v1, which shows the lattice in the position the probe chose for
  // display.
  double p1 = 0, p2 = 0;
  if (const Json phase = copied(candidate, "windowDisplayPhase"); phase.is_array()) {
    if (phase.size() > 0 && phase[0].is_number()) p1 = phase[0].get<double>();
    if (phase.size() > 1 && phase[1].is_number()) p2 = phase[1].get<double>();
  }
  const double side = std::max(r.window_px, 24.0);
  // Half the diagonal is the radius of a circle that holds the part at any turn about its centre,
  // so one value serves both the unturned and the turned copy.
  const double radius = 0.5 * std::sqrt(static_cast<double>(r.w * r.w + r.h * r.h));
  const double step = std::max(std::min(std::hypot(v1x, v1y), std::hypot(v2x, v2y)), 2.0);
  // The reach is the number of lattice steps tried to each side. A part of 30 by 40 has radius 25;
  // with a window of 100 and a shortest vector of 40, (50 + 141.4) / 40 rounds up to 5, and 5 more
  // gives 10. The clamp bounds the loops when the vectors are very short.
  const auto reach =
      static_cast<std::int64_t>(std::clamp(std::ceil((2 * radius + std::sqrt(2.0) * side) / step) + 5, 6.0, 36.0));
  Json placements = Json::array();
  if (const Json basis = copied(candidate, "basis"); basis.is_array()) {
    for (std::int64_t i = -reach; i <= reach && placements.size() < 360; ++i)
      for (std::int64_t j = -reach; j <= reach && placements.size() < 360; ++j)
        for (const Json& b : basis) {
          const double x = read_number(b, "cx") + (p1 + i) * v1x + (p2 + j) * v2x;
          const double y = read_number(b, "cy") + (p1 + i) * v1y + (p2 + j) * v2y;
          // Copies whose circle lies wholly outside the window are dropped, so they do not use up
          // the 360 placements.
          if (x + radius < 0 || y + radius < 0 || x - radius > side || y - radius > side) continue;
          placements.push_back({{"cx", x}, {"cy", y}, {"angle", read_number(b, "angle")}});
          // This leaves only the innermost loop; the size tests in the two outer loop conditions
          // end the rest.
          if (placements.size() >= 360) break;
        }
  }
  return {{"placements", std::move(placements)}, {"windowFrame", {{"x", 0}, {"y", 0}, {"w", side}, {"h", side}}}};
}

void send_lattice_debug_record(const AngleSearchContext& context, std::string_view stage, double degrees,
                               const Json& candidate, std::optional<double> pair_density, std::string reason) {
  // The gate is tested before the lattice is described, because laying out the placements is
  // wasted work when the record would be dropped.
  if (!angle_debug_gate(context, degrees)) return;
  Json record = describe_lattice_candidate(context, candidate);
  record["micro16"] = copied(candidate, "micro16Density");
  record["windowDensity"] = copied(candidate, "windowDensity");
  record["windowViewDensity"] = copied(candidate, "windowDisplayDensity");
  record["windowPhases"] = copied(candidate, "windowPhases");
  record["windowPx"] = context.request.window_px;
  record["reason"] = std::move(reason);
  if (pair_density) record["pairDensity"] = *pair_density;
  // The cell density is added for these three stages only; records of other stages go out without
  // the key.
  if (stage == "GAP WINNER" || stage == "16 COPY + WINDOW" || stage == "DIRECT V1/V2")
    record["cellDensity"] = copied(candidate, "density");
  angle_debug_payload(context, stage, degrees, std::move(record));
}

// With the gate closed this succeeds at once and builds nothing. With it open, the variant lookup
// can still fail on a stop or on the cache limit, so the status must be checked although the
// function only reports.
StepStatus build_pair_candidate(AngleSearchContext& context, std::string_view stage, double degrees,
                                const PatternPair& pair, std::string reason, bool with_contact) {
  if (!angle_debug_gate(context, degrees)) return {};
  auto variant = check_angle_variant_cache(context, pair.angle);
  if (!variant) return std::unexpected(variant.error());
  const AngleRequest& r = context.request;
  // Pair offsets run between the top left corners of the two masks, while placements name centres.
  // With a part 40 wide, a variant 60 wide and dx = 45, the centres lie at x = 20 and x = 75.
  Json record{
      {"placements",
       Json::array({{{"cx", static_cast<double>(r.w) / 2}, {"cy", static_cast<double>(r.h) / 2}, {"angle", 0}},
                    {{"cx", static_cast<double>((*variant)->width) / 2 + pair.dx},
                     {"cy", static_cast<double>((*variant)->height) / 2 + pair.dy},
                     {"angle", pair.angle}}})},
      {"pairDensity", pair.density},
      {"reason", std::move(reason)}};
  if (with_contact) record["contact"] = pair.contact.value_or(0);
  angle_debug_payload(context, stage, degrees, std::move(record));
  return {};
}

// Draws both masks into one box that starts at the smaller corner of the two, so a negative offset
// moves the unturned part instead of the turned one. With w = 40, a variant width of 60 and dx =
// -10, the box is 60 wide, the part starts at x = 10 and the variant at x = 0.
std::expected<BasisRequest, std::string> direct_cluster_request(const AngleRequest& r, const AngleVariant& v,
                                                               const PatternPair& pair, bool deep) {
  const auto w = static_cast<std::int64_t>(r.w), h = static_cast<std::int64_t>(r.h);
  const auto vw = static_cast<std::int64_t>(v.width), vh = static_cast<std::int64_t>(v.height);
  const std::int64_t mx = std::min<std::int64_t>(0, pair.dx), my = std::min<std::int64_t>(0, pair.dy);
  const std::int64_t cw = std::max(w, vw + pair.dx) - mx, ch = std::max(h, vh + pair.dy) - my;
  // The side limits are tested before the product, which keeps the multiplication small. The area
  // limit still matters on its own: 4000 by 4000 passes, 4001 by 4000 does not, though both sides
  // are below 4096.
  if (cw > 4096 || ch > 4096 || cw < 1 || ch < 1 || cw * ch > 16'000'000) return fail(kAngleClusterTooLarge);

  BasisRequest basis;
  basis.w = static_cast<std::size_t>(cw), basis.h = static_cast<std::size_t>(ch);
  basis.mask.assign(static_cast<std::size_t>(cw * ch), 0);
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x)
      if (r.mask[static_cast<std::size_t>(y * w + x)] == 1) basis.mask[static_cast<std::size_t>((y - my) * cw + x - mx)] = 1;
  for (std::int64_t y = 0; y < vh; ++y)
    for (std::int64_t x = 0; x < vw; ++x)
      if (v.mask[static_cast<std::size_t>(y * vw + x)] == 1)
        basis.mask[static_cast<std::size_t>((y + pair.dy - my) * cw + x + pair.dx - mx)] = 1;
  basis.gap_px = r.gap_px;
  // The cluster is one item that holds two copies, so the lattice densities must count the part
  // area twice.
  basis.item_area = 2 * r.area;
  // The centres get the same shift as the pixels above. In the example with dx = -10 both come to
  // x = 30: 20 + 10 for the part and 30 + 0 for the variant. The unturned part stays first, with
  // angle 0.
  basis.basis = {{static_cast<double>(w) / 2 - static_cast<double>(mx), static_cast<double>(h) / 2 - static_cast<double>(my), 0},
                 {static_cast<double>(vw) / 2 + static_cast<double>(pair.dx - mx),
                  static_cast<double>(vh) / 2 + static_cast<double>(pair.dy - my), pair.angle}};
  basis.angle = pair.angle;
  basis.contact = pair.contact.value_or(0);
  basis.inter = pair.inter;
  basis.window_px = r.window_px;
  basis.res_mm = r.res_mm;
  basis.deep = deep;
  return basis;
}

// An empty optional is a normal answer and means that the pair has no usable lattice; errors are
// kept for a stop, a limit or a refused request. A cluster that is too large is such an error, so
// the caller decides whether it ends the run.
std::expected<std::optional<Json>, std::string> search_direct_lattice(AngleSearchContext& context,
                                                                     const PatternPair& pair, bool deep) {
  if (stop_requested(context.stop)) return fail(kPatternStopped);
  if (++context.searches > kAngleSearchLimit) return fail(kAngleJobLimit);
  auto found = check_angle_variant_cache(context, pair.angle);
  if (!found) return std::unexpected(found.error());
  const AngleRequest& r = context.request;
  auto cluster = direct_cluster_request(r, **found, pair, deep);
  if (!cluster) return std::unexpected(cluster.error());
  BasisRequest basis = std::move(*cluster);
  const bool gate = angle_debug_gate(context, pair.angle);
  // Previews are collected only when debug is set, so a closed gate saves their cost in the basis
  // search too.
  basis.debug = gate;

  auto result = search_pattern_basis(std::move(basis), context.stop);
  if (!result) return std::unexpected(result.error());
  // The stop flag is read again after the long search, so a result that arrives after a stop is
  // not reported or returned.
  if (stop_requested(context.stop)) return fail(kPatternStopped);
  for (std::size_t k = 0; k < result->previews.size(); ++k) {
    if (!gate) break;
    const Json preview = basis_candidate_value(result->previews[k]);
    Json record = describe_lattice_candidate(context, preview);
    record["pairDensity"] = pair.density;
    record["cellDensity"] = copied(preview, "density");
    record["micro16"] = copied(preview, "micro16Density");
    record["windowDensity"] = copied(preview, "windowDensity");
    record["windowViewDensity"] = copied(preview, "windowDisplayDensity");
    record["windowPx"] = r.window_px;
    record["windowPhases"] = copied(preview, "windowPhases");
    record["reason"] = "joint V1/V2 candidate " + std::to_string(k + 1);
    angle_debug_payload(context, "DIRECT V1/V2", pair.angle, std::move(record));
  }
  if (result->candidate) {
    Json candidate = basis_candidate_value(*result->candidate);
    send_lattice_debug_record(context, "16 COPY + WINDOW", pair.angle, candidate, pair.density,
                              "DIRECT joint lattice winner");
    return std::optional<Json>(std::move(candidate));
  }
  // A rejected pair is reported with the reason and the number of repeat vectors found, which
  // tells a part with few clear offsets from one whose cells all collide.
  angle_debug_payload(context, "DIRECT REJECT", pair.angle,
                      Json{{"reason", result->reason}, {"pairDensity", pair.density},
                           {"repeatVectors", result->repeat_vectors}});
  return std::optional<Json>();
}

// Each pair goes through the record writer and is parsed again, so the field names are those of
// the record itself and collect_angle_pairs can read the values back.
std::vector<Json> pairs_to_values(const std::vector<PatternPair>& pairs) {
  std::vector<Json> values;
  values.reserve(pairs.size());
  for (const PatternPair& pair : pairs) values.push_back(Json::parse(models::write_json(pair)));
  return values;
}

// The order of the values is kept. The first value that is not a valid pair fails the whole call,
// and the pairs read before it are discarded.
std::expected<std::vector<PatternPair>, std::string> collect_angle_pairs(const std::vector<Json>& values) {
  std::vector<PatternPair> pairs;
  pairs.reserve(values.size());
  for (const Json& value : values) {
    auto pair = models::read_record<PatternPair>(value);
    if (!pair) return std::unexpected(pair.error());
    pairs.push_back(std::move(*pair));
  }
  return pairs;
}

}  // namespace brennholt::pattern
