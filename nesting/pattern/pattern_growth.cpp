/*
 * Grows clusters of copies from one part and turns the best clusters into lattice records.
 * run_free_growth grows seven clusters of up to 16 copies, extends the best four to up to 32
 * copies with two seeds each, and scans the best four of those for lattice vectors. All steps
 * share one GrowthContext, which caches turned masks by half-degree index and sums the work. A
 * variant must be prepared before its index is looked up; growth_copies_bounds does so for every
 * copy it measures. The seeds are fixed, so the order of random draws shapes the result.
 */
#include "nesting/pattern/pattern_growth.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "nesting/pattern/detail/stable_merge_sort.hpp"
#include "nesting/pattern/detail/total_order.hpp"
#include "nesting/pattern/pattern_rotation.hpp"

namespace brennholt::pattern {
namespace {

using Json = nlohmann::json;
using models::pattern_growth::Motif;

constexpr std::string_view kStageOnePhase = "FREE GROWTH \u00b7 16 COPY";
constexpr std::string_view kStageTwoPhase = "FREE GROWTH \u00b7 16 \u2192 32 + WINDOW";

double fold(double angle) {
  double r = std::fmod(angle, 360.0);
  if (r < 0) r += 360.0;
  return r;
}

std::int32_t saturated_floor(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::floor(value), -2147483648.0, 2147483647.0));
}

std::int64_t saturated_floor64(double value) {
  if (std::isnan(value)) return 0;
  const double f = std::floor(value);
  if (f <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  // 2^63 is a double but one more than the largest int64, so the limits are tested on the double
  // and returned without a cast.
  if (f >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(f);
}

struct Corner {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Top-left pixel of a copy's variant in the cluster raster.
Corner copy_corner(const GrowthCopy& copy, const GrowthVariant& v, double origin_x, double origin_y) {
  // Rounds the left and top edge to the nearest pixel, halves up: a copy at x = 0, 11 wide, with
  // the cluster origin at −7 has its edge at 1.5 and lands on pixel 2. Painting, mask and overlap
  // test all place copies through here, so they agree to the pixel.
  return {saturated_floor(copy.x - static_cast<double>(v.width) * 0.5 - origin_x + 0.5),
          saturated_floor(copy.y - static_cast<double>(v.height) * 0.5 - origin_y + 0.5)};
}

std::expected<const RunRows*, std::string> variant_zone(GrowthContext& context, std::size_t k) {
  GrowthVariant& v = context.variants.at(k);
  // Built at first use, so only angles that reach a cluster pay for the dilation, and its work is
  // charged once. The pointer leads into the cached variant, so it holds as long as that entry
  // does.
  if (!v.zone) {
    auto mask = build_pattern_mask(v.bitmap, static_cast<std::int32_t>(v.width), static_cast<std::int32_t>(v.height),
                                   static_cast<std::int32_t>(context.request.gap_px), context.stop);
    if (!mask) return std::unexpected(mask.error());
    context.work += mask->work;
    v.zone = std::move(mask->dilated_runs);
  }
  return &*v.zone;
}

// A mask counts its own work apart from context.work. Callers test it here and add it to the
// context when the scan is over.
StepStatus mask_work_status(const PatternMask& mask, const StopFlag& stop) {
  if (stop_requested(stop)) return fail(kPatternStopped);
  if (mask.work > kPairSearchWorkLimit) return fail(kPairSearchWorkExceeded);
  return {};
}

Json number_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

void send_growth_progress(const PatternEventSink& sink, GrowthRecordForm form, std::string_view phase, double value) {
  if (!sink) return;
  if (form == GrowthRecordForm::pipeline)
    send_progress_record(sink, phase, value);
  else
    sink(Json{{"phase", phase}, {"progress", value}});
}

// One grown cluster on its way through the stages: copies can seed the next stage, cluster and
// measure feed the lattice scan, and score ranks it within its stage.
struct Candidate {
  std::vector<GrowthCopy> copies;
  GrowthCluster cluster;
  GrowthWindowMeasure measure;
  double score = 0;
};

void sort_by_score(std::vector<Candidate>& candidates) {
  detail::stable_merge_sort(candidates,
                            [](const Candidate& a, const Candidate& b) { return detail::total_greater(a.score, b.score); });
}

std::vector<std::size_t> shuffled(std::size_t count, GrowthRandom& random) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  // Swaps each place from the end with a random one at or before it. next() must stay below 1, or
  // j would equal i and leave the unshuffled part. A count of n takes n − 1 draws, and none for 0
  // or 1.
  for (std::size_t i = count; i >= 2; --i) {
    const auto j = static_cast<std::size_t>(std::floor(random.next() * static_cast<double>(i)));
    std::swap(order[i - 1], order[j]);
  }
  return order;
}

}  // namespace

bool growth_request_is_valid(const GrowthRequest& r) {
  if (!part_mask_is_valid(r.w, r.h, r.mask) || r.gap_px > 256) return false;
  if (!std::isfinite(r.area) || r.area <= 0 || r.area > static_cast<double>(r.w * r.h)) return false;
  if (r.window_px < 16 || r.window_px > 100'000 || r.motifs.size() > 64) return false;
  for (const Motif& m : r.motifs) {
    for (double v : {m.dcx, m.dcy, m.angle})
      if (!std::isfinite(v) || std::abs(v) >= 1'000'000) return false;
    // Turned masks and the trig table are indexed by half degrees, so 12.5 passes and 12.3, where
    // 24.6 is not whole, does not.
    if (2 * m.angle != std::floor(2 * m.angle)) return false;
  }
  return trig_table_is_valid(r.trig);
}

StepStatus check_growth_budget(const GrowthContext& context) {
  if (stop_requested(context.stop)) return fail(kPatternStopped);
  if (context.work > kGrowthWorkLimit) return fail(kGrowthWorkExceeded);
  return {};
}

std::expected<std::size_t, std::string> prepare_growth_variants(GrowthContext& context, double angle) {
  const std::size_t k = half_degree_index(angle);
  if (context.variants.contains(k)) return k;
  const GrowthRequest& r = context.request;
  auto turned = turn_part_mask(r.w, r.h, r.mask, r.trig, k, context.stop, context.work);
  if (!turned) return std::unexpected(turned.error());
  const std::uint64_t pixels = static_cast<std::uint64_t>(turned->width) * turned->height;
  // Nothing is ever dropped from the cache, so the pixels of all angles used in the run count
  // together, and too many end the run with an error.
  if (context.cached_pixels + pixels > kGrowthVariantCacheLimit) return fail(kGrowthVariantCacheExceeded);
  context.cached_pixels += pixels;
  GrowthVariant variant;
  variant.runs = pattern_mask_to_runs(turned->mask, static_cast<std::int32_t>(turned->width),
                                      static_cast<std::int32_t>(turned->height));
  variant.bitmap = std::move(turned->mask);
  variant.width = turned->width;
  variant.height = turned->height;
  context.variants.emplace(k, std::move(variant));
  return k;
}

std::expected<GrowthBounds, std::string> growth_copies_bounds(GrowthContext& context,
                                                              const std::vector<GrowthCopy>& copies) {
  const double inf = std::numeric_limits<double>::infinity();
  // Inverted limits let the first copy set all four; with no copies they stay infinite, so a
  // caller needs at least one. Each copy counts with its whole turned raster, blank margins
  // included.
  GrowthBounds b{inf, inf, -inf, -inf};
  for (const GrowthCopy& copy : copies) {
    auto k = prepare_growth_variants(context, copy.angle);
    if (!k) return std::unexpected(k.error());
    const GrowthVariant& v = context.variants.at(*k);
    const double hw = static_cast<double>(v.width) * 0.5, hh = static_cast<double>(v.height) * 0.5;
    b.min_x = std::min(b.min_x, copy.x - hw), b.max_x = std::max(b.max_x, copy.x + hw);
    b.min_y = std::min(b.min_y, copy.y - hh), b.max_y = std::max(b.max_y, copy.y + hh);
  }
  return b;
}

std::expected<GrowthCluster, std::string> build_growth_cluster(GrowthContext& context,
                                                               const std::vector<GrowthCopy>& copies) {
  auto bounds = growth_copies_bounds(context, copies);
  if (!bounds) return std::unexpected(bounds.error());
  GrowthCluster cluster;
  // Leaves a margin round the copies: bounds from −5.5 to 5.5 give the origin −7 and a width of 6
  // + 6 + 2 = 14, and the 11-pixel copy covers columns 2 to 12.
  cluster.origin_x = std::floor(bounds->min_x) - 1;
  cluster.origin_y = std::floor(bounds->min_y) - 1;
  const double fw = std::max(std::ceil(bounds->max_x) - std::floor(bounds->min_x) + 2, 1.0);
  const double fh = std::max(std::ceil(bounds->max_y) - std::floor(bounds->min_y) + 2, 1.0);
  // Tested as doubles and negated, so a NaN or infinite size is refused before any cast or
  // allocation.
  if (!(fw <= 32'768 && fh <= 32'768 && fw * fh <= 32'000'000)) return fail(kGrowthClusterTooLarge);
  cluster.width = static_cast<std::uint64_t>(fw);
  cluster.height = static_cast<std::uint64_t>(fh);
  cluster.bitmap.assign(cluster.width * cluster.height, 0);
  const auto W = static_cast<std::int64_t>(cluster.width), H = static_cast<std::int64_t>(cluster.height);
  for (const GrowthCopy& copy : copies) {
    if (auto status = check_growth_budget(context); !status) return std::unexpected(status.error());
    const GrowthVariant& v = context.variants.at(half_degree_index(copy.angle));
    const auto vw = static_cast<std::int64_t>(v.width), vh = static_cast<std::int64_t>(v.height);
    const Corner corner = copy_corner(copy, v, cluster.origin_x, cluster.origin_y);
    const std::int64_t X = corner.x, Y = corner.y;
    for (std::int64_t y = 0; y < vh; ++y) {
      const std::int64_t ty = Y + y;
      if (ty < 0 || ty >= H) continue;
      for (std::int64_t x = 0; x < vw; ++x) {
        const std::int64_t tx = X + x;
        // Only solid pixels are written, so the blank corners of one copy's raster cannot erase a
        // neighbour.
        if (tx >= 0 && tx < W && v.bitmap[static_cast<std::size_t>(y * vw + x)] == 1)
          cluster.bitmap[static_cast<std::size_t>(ty * W + tx)] = 1;
      }
    }
    context.work += v.width * v.height;
    cluster.placements.push_back({copy.x - cluster.origin_x, copy.y - cluster.origin_y, fold(copy.angle)});
  }
  return cluster;
}

std::expected<PatternMask, std::string> build_growth_mask(GrowthContext& context, const std::vector<GrowthCopy>& copies,
                                                          const GrowthCluster& cluster) {
  const auto W = static_cast<std::int32_t>(cluster.width), H = static_cast<std::int32_t>(cluster.height);
  const auto r = static_cast<std::int32_t>(context.request.gap_px);
  // Growing a union of shapes equals the union of the grown shapes, so pasting each copy's cached
  // zone gives the zone of the whole cluster without dilating it anew at each step.
  std::vector<Corner> corners;
  for (const GrowthCopy& copy : copies) {
    const GrowthVariant& v = context.variants.at(half_degree_index(copy.angle));
    const Corner c = copy_corner(copy, v, cluster.origin_x, cluster.origin_y);
    // A copy the raster does not wholly hold (its own box always does) lost pixels there,
    // and so did its zone: dilate the bitmap itself.
    if (c.x < 0 || c.y < 0 || c.x + static_cast<std::int64_t>(v.width) > W ||
        c.y + static_cast<std::int64_t>(v.height) > H)
      return build_pattern_mask(cluster.bitmap, W, H, r, context.stop);
    corners.push_back(c);
  }
  PatternMask mask;
  // The mask points at the context's stop flag and must not outlive it.
  mask.stop = &context.stop;
  mask.w = W, mask.h = H, mask.r = r, mask.dw = W + 2 * r, mask.dh = H + 2 * r;
  mask.part_runs = pattern_mask_to_runs(cluster.bitmap, W, H);
  const auto dw = static_cast<std::size_t>(mask.dw);
  mask.dilated.assign(dw * static_cast<std::size_t>(mask.dh), 0);
  std::uint64_t work = 0;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (auto s = check_growth_budget(context); !s) return std::unexpected(s.error());
    auto zone = variant_zone(context, half_degree_index(copies[i].angle));
    if (!zone) return std::unexpected(zone.error());
    // Zone pixel (x, y) of the variant is frame pixel (x + X, y + Y) of the cluster.
    for (std::size_t y = 0; y < (*zone)->row_count(); ++y) {
      // The zone has its own frame of r on each side, the cluster's frame has the same r, and the
      // two cancel; so the corner is used without adding r.
      std::uint8_t* row = mask.dilated.data() + (static_cast<std::size_t>(corners[i].y) + y) * dw;
      for (const Run& run : (*zone)->row(y)) {
        const auto from = static_cast<std::size_t>(corners[i].x + run.start);
        const auto count = static_cast<std::size_t>(run.end - run.start + 1);
        std::memset(row + from, 1, count);
        work += count;
      }
    }
    if (work > kDilationWorkLimit) return fail(kDilationWorkExceeded);
  }
  complete_pattern_mask(mask, cluster.bitmap, work);
  return mask;
}

std::expected<GrowthWindowMeasure, std::string> measure_growth_windows(GrowthContext& context,
                                                                       const GrowthCluster& cluster) {
  const std::uint64_t q = context.request.window_px;
  const std::uint64_t W = cluster.width, H = cluster.height;
  const std::uint64_t ww = std::min(q, W), wh = std::min(q, H);
  // A summed-area table with an extra zero row and column, so a window at the edge needs no
  // special case. 32 bits suffice, as a cluster has at most 32,000,000 pixels.
  std::vector<std::uint32_t> table((W + 1) * (H + 1), 0);
  for (std::uint64_t y = 0; y < H; ++y) {
    if (auto status = check_growth_budget(context); !status) return std::unexpected(status.error());
    std::uint32_t row = 0;
    for (std::uint64_t x = 0; x < W; ++x) {
      row += cluster.bitmap[y * W + x];
      table[(y + 1) * (W + 1) + x + 1] = table[y * (W + 1) + x + 1] + row;
    }
    context.work += W;
  }
  const auto sum = [&](std::uint64_t x0, std::uint64_t y0) {
    const std::uint64_t x1 = x0 + ww, y1 = y0 + wh;
    // The first term is a double, so the subtractions are too and cannot wrap below zero in
    // between.
    return static_cast<double>(table[y1 * (W + 1) + x1]) - table[y0 * (W + 1) + x1] - table[y1 * (W + 1) + x0] +
           table[y0 * (W + 1) + x0];
  };
  double total = 0, minimum = std::numeric_limits<double>::infinity();
  for (double fy : {0.25, 0.5, 0.75})
    for (double fx : {0.25, 0.5, 0.75}) {
      // Nine windows at a quarter, half and three quarters of the free play: W = 100 and ww = 40
      // leave 60, so x0 is 15, 30 and 45. A window as large as the cluster gives nine equal
      // samples.
      const auto x0 = static_cast<std::uint64_t>(std::floor(fx * static_cast<double>(W - ww) + 0.5));
      const auto y0 = static_cast<std::uint64_t>(std::floor(fy * static_cast<double>(H - wh) + 0.5));
      const double density = sum(x0, y0) / static_cast<double>(ww * wh);
      total += density;
      minimum = std::min(minimum, density);
    }
  GrowthWindowMeasure m;
  m.mean = total / 9;
  m.minimum = minimum;
  const double qd = static_cast<double>(q);
  // A cluster smaller than the window is marked down: at half the window in both directions the
  // factor is 0.25 × 0.28 + 0.72 = 0.79, at full size 1. The sparsest window weighs 0.32 and the
  // mean 0.68.
  m.score = (std::min(static_cast<double>(H) / qd, 1.0) * std::min(static_cast<double>(W) / qd, 1.0) * 0.28 + 0.72) *
            (0.32 * minimum + 0.68 * m.mean);
  m.window_width = ww;
  return m;
}

std::string growth_signature(const std::vector<GrowthPlacement>& placements) {
  std::string out;
  // Only the first 12 placements count, in steps of two pixels and five degrees, so near-equal
  // clusters can share a text. A placement at (7, 7) turned by 90 gives 4,4,18.
  for (std::size_t i = 0; i < std::min<std::size_t>(12, placements.size()); ++i) {
    const GrowthPlacement& p = placements[i];
    if (i > 0) out += ';';
    out += std::to_string(saturated_floor64(p.cx * 0.5 + 0.5)) + "," + std::to_string(saturated_floor64(p.cy * 0.5 + 0.5)) +
           "," + std::to_string(saturated_floor64(p.angle / 5 + 0.5));
  }
  return out;
}

std::expected<std::vector<Json>, std::string> evaluate_growth_lattices(GrowthContext& context,
                                                                       const GrowthCluster& cluster,
                                                                       const GrowthWindowMeasure& measure) {
  const GrowthRequest& r = context.request;
  const auto n = cluster.placements.size();
  const double m = static_cast<double>(n) * r.area;
  const auto W = static_cast<std::int32_t>(cluster.width), H = static_cast<std::int32_t>(cluster.height);
  const auto gap = static_cast<std::int32_t>(r.gap_px);
  auto built = build_pattern_mask(cluster.bitmap, W, H, gap, context.stop);
  if (!built) return std::unexpected(built.error());
  PatternMask& mask = *built;

  // The first vector is searched to the right, the second downwards. For W = 100, H = 80 and gap
  // 4, dx of the first runs from 55 up to at most 112 and dy from −28 to 28, in steps of two
  // pixels.
  const std::int32_t kx = std::max(saturated_floor(0.55 * W), 2), ky = std::max(saturated_floor(0.55 * H), 2);
  const std::int32_t lx = W + gap + 8, ly = H + gap + 8;
  const std::int32_t ax = std::max(saturated_floor(0.35 * H), 2), ay = std::max(saturated_floor(0.35 * W), 2);
  const std::int64_t points = (static_cast<std::int64_t>((lx - kx) / 2) + 1) * (ax + 1) +
                              (static_cast<std::int64_t>((ly - ky) / 2) + 1) * (ay + 1);
  if (points > 4'000'000) return fail(kGrowthScanTooLarge);

  struct Axis {
    std::int32_t dx = 0, dy = 0;
    double length = 0;
  };
  // Each scan answers its offsets a row of offsets (one dy) at a time; the first scan then
  // lists them column by column (dx outer, dy inner), the second row by row.
  using Line = std::expected<std::vector<std::uint8_t>, std::string>;
  const auto line = [&](std::int32_t dy, std::int32_t from, std::int32_t to) -> Line {
    if (auto s = mask_work_status(mask, context.stop); !s) return std::unexpected(s.error());
    auto collides = pattern_collisions_along(mask, dy, from, 2, to >= from ? (to - from) / 2 + 1 : 0);
    if (!collides) return std::unexpected(check_pair_search_budget(mask).error());
    return std::move(*collides);
  };
  std::vector<Axis> first, second;
  std::vector<std::vector<std::uint8_t>> first_lines;
  for (std::int32_t dy = -ax; dy <= ax; dy += 2) {
    auto collides = line(dy, kx, lx);
    if (!collides) return std::unexpected(collides.error());
    first_lines.push_back(std::move(*collides));
  }
  // The answers lie by dy but the list goes by dx, because equal lengths later keep list order and
  // so decide which offsets make the first 12.
  for (std::int32_t dx = kx, column = 0; dx <= lx; dx += 2, ++column)
    for (std::int32_t dy = -ax, row = 0; dy <= ax; dy += 2, ++row)
      if (!first_lines[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
        first.push_back({dx, dy, std::hypot(dx, dy)});
  for (std::int32_t dy = ky; dy <= ly; dy += 2) {
    auto collides = line(dy, -ay, ay);
    if (!collides) return std::unexpected(collides.error());
    for (std::int32_t dx = -ay, column = 0; dx <= ay; dx += 2, ++column)
      if (!(*collides)[static_cast<std::size_t>(column)]) second.push_back({dx, dy, std::hypot(dx, dy)});
  }
  const auto shorter = [](const Axis& a, const Axis& b) {
    return detail::total_order_key(a.length) < detail::total_order_key(b.length);
  };
  detail::stable_merge_sort(first, shorter);
  detail::stable_merge_sort(second, shorter);

  Json basis = Json::array();
  for (const GrowthPlacement& p : cluster.placements)
    basis.push_back({{"cx", number_or_null(p.cx)}, {"cy", number_or_null(p.cy)}, {"angle", number_or_null(p.angle)}});
  const std::string signature = growth_signature(cluster.placements);
  const double fill = m / std::max(static_cast<double>(cluster.width * cluster.height), 1.0);

  std::vector<Json> records;
  const std::int64_t reach_x = W + 2 * gap + 2, reach_y = H + 2 * gap + 2;
  for (std::size_t a = 0; a < std::min<std::size_t>(12, first.size()); ++a)
    for (std::size_t b = 0; b < std::min<std::size_t>(12, second.size()); ++b) {
      if (auto s = mask_work_status(mask, context.stop); !s) return std::unexpected(s.error());
      const Axis &v1 = first[a], &v2 = second[b];
      // The signed cell area, taken in unsigned arithmetic so that an overflow wraps instead of
      // being undefined. Vectors (60, 4) and (−6, 50) give 3000 + 24 = 3024.
      const auto det = static_cast<std::int32_t>(static_cast<std::uint32_t>(v1.dx) * static_cast<std::uint32_t>(v2.dy) -
                                                 static_cast<std::uint32_t>(v1.dy) * static_cast<std::uint32_t>(v2.dx));
      const double c = std::abs(static_cast<double>(det));
      // A cell smaller than the material in it cannot be free of overlap; 1.5 percent of slack is
      // left. Parallel vectors, with c = 0, fall out here too.
      if (c < 0.985 * m) continue;
      bool clear = true;
      // Each vector alone was tested clear, but their sums were not: all 24 offsets with i and j
      // from −2 to 2 are tried. Offsets past the reach are too far apart to touch and skip the
      // lookup, while a zero offset means two clusters on one spot.
      for (std::int64_t i = -2; i <= 2 && clear; ++i)
        for (std::int64_t j = -2; j <= 2; ++j) {
          if (i == 0 && j == 0) continue;
          const std::int64_t rx = i * v1.dx + j * v2.dx, ry = i * v1.dy + j * v2.dy;
          if ((rx == 0 && ry == 0) ||
              (std::abs(rx) <= reach_x && std::abs(ry) <= reach_y &&
               pattern_collides_at(mask, static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry)))) {
            clear = false;
            break;
          }
        }
      if (!clear) continue;
      const double density = m / std::max(c, 1.0);
      if (density > 1.03) continue;
      const double score = 0.25 * density + 0.64 * measure.score + 0.11 * fill;
      records.push_back(Json{{"v1", {{"dx", v1.dx}, {"dy", v1.dy}}},
                             {"v2", {{"dx", v2.dx}, {"dy", v2.dy}}},
                             {"basis", basis},
                             {"basisCount", n},
                             {"density", number_or_null(density)},
                             {"tileDensity", number_or_null(measure.score)},
                             {"tileDensityAvg", number_or_null(measure.mean)},
                             {"tileDensityMin", number_or_null(measure.minimum)},
                             {"windowDensity", number_or_null(measure.score)},
                             {"windowAvg", number_or_null(measure.mean)},
                             {"windowMin", number_or_null(measure.minimum)},
                             {"windowSizePx", measure.window_width},
                             {"score", number_or_null(score)},
                             {"baseScore", number_or_null(score)},
                             {"cellArea", c},
                             {"source", "FREE GROWTH " + std::to_string(n)},
                             {"growthSig", signature}});
    }
  if (auto s = mask_work_status(mask, context.stop); !s) return std::unexpected(s.error());
  context.work += mask.work;
  if (auto s = check_growth_budget(context); !s) return std::unexpected(s.error());
  const auto key = [](const Json& record, const char* name) {
    const auto it = record.find(name);
    // A field sent as null reads as NaN, which the total order can still rank, so the sort keeps a
    // strict order.
    return it != record.end() && it->is_number() ? it->get<double>() : std::nan("");
  };
  detail::stable_merge_sort(records, [&](const Json& a, const Json& b) {
    const double sa = key(a, "score"), sb = key(b, "score");
    if (detail::total_order_key(sa) != detail::total_order_key(sb)) return detail::total_greater(sa, sb);
    return detail::total_greater(key(a, "density"), key(b, "density"));
  });
  if (records.size() > 3) records.resize(3);
  return records;
}

// Adds one copy at a time until the target is met or nothing fits, so the result can be shorter
// than target. Each motif is a relation between two copies; it is tried from both ends at each
// chosen anchor, and the hits are ranked by how tightly the whole cluster fills its box. Without a
// start the cluster begins with one copy at the origin.
std::expected<std::vector<GrowthCopy>, std::string> grow_copy_cluster(GrowthContext& context, std::uint32_t seed,
                                                                      std::size_t target,
                                                                      const std::vector<Motif>& motifs,
                                                                      const std::vector<GrowthCopy>* start) {
  const GrowthRequest& r = context.request;
  std::vector<GrowthCopy> copies = start ? *start : std::vector<GrowthCopy>{{0, 0, 0}};
  GrowthRandom random(seed);
  struct Placement {
    double x = 0, y = 0, angle = 0, score = 0;
  };
  while (copies.size() < target) {
    if (auto s = check_growth_budget(context); !s) return std::unexpected(s.error());
    auto cluster = build_growth_cluster(context, copies);
    if (!cluster) return std::unexpected(cluster.error());
    const std::size_t n = copies.size();
    auto built = build_growth_mask(context, copies, *cluster);
    if (!built) return std::unexpected(built.error());
    PatternMask& mask = *built;
    // Both shuffles draw from random even when few anchors are used, so moving or skipping one
    // changes every later choice for the seed.
    const std::vector<std::size_t> anchors = shuffled(n, random);
    const std::vector<std::size_t> order = shuffled(motifs.size(), random);
    std::vector<Placement> candidates;
    std::vector<GrowthCopy> trial = copies;
    trial.push_back({});
    // At most 14 anchors × 22 motifs × 2 directions = 616 tries per added copy.
    for (std::size_t a = 0; a < std::min<std::size_t>(n, 14); ++a) {
      if (auto s = check_growth_budget(context); !s) return std::unexpected(s.error());
      const GrowthCopy& anchor = copies[anchors[a]];
      for (std::size_t mi = 0; mi < std::min<std::size_t>(motifs.size(), 22); ++mi) {
        const Motif& motif = motifs[order[mi]];
        for (const bool forward : {true, false}) {
          // Forward places the motif's second copy from the anchor; backward places the copy whose
          // forward partner is the anchor. Motif (10, 0) at 90° from an anchor at (0, 0) with
          // angle 0 gives (10, 0) at 90° forward and (0, 10) at 270° backward.
          const double angle = fold(forward ? anchor.angle + motif.angle : anchor.angle - motif.angle);
          const Trig& t = r.trig[half_degree_index(forward ? anchor.angle : angle)];
          const double ox = t.c * motif.dcx - t.s * motif.dcy, oy = t.s * motif.dcx + t.c * motif.dcy;
          const double x = forward ? anchor.x + ox : anchor.x - ox, y = forward ? anchor.y + oy : anchor.y - oy;
          auto k = prepare_growth_variants(context, angle);
          if (!k) return std::unexpected(k.error());
          const GrowthVariant& v = context.variants.at(*k);
          const Corner corner = copy_corner({x, y, angle}, v, cluster->origin_x, cluster->origin_y);
          // The mask carries the gap already, so the copy's bare runs are tested; growing both
          // would count the gap twice.
          if (pattern_overlap_at(mask, v.runs, corner.x, corner.y)) continue;
          trial.back() = {x, y, angle};
          auto box = growth_copies_bounds(context, trial);
          if (!box) return std::unexpected(box.error());
          const double bw = box->max_x - box->min_x, bh = box->max_y - box->min_y;
          // Material over box area, less a tiny charge on the box's half perimeter: 1000 pixels of
          // width plus height cost 0.002, so at equal fill the box with the shorter outline wins.
          const double score = static_cast<double>(n + 1) * r.area / std::max(bw * bh, 1.0) - 0.000002 * (bw + bh);
          candidates.push_back({x, y, angle, score});
        }
      }
    }
    if (auto s = mask_work_status(mask, context.stop); !s) return std::unexpected(s.error());
    context.work += mask.work;
    if (auto s = check_growth_budget(context); !s) return std::unexpected(s.error());
    if (candidates.empty()) break;
    detail::stable_merge_sort(candidates, [](const Placement& a, const Placement& b) {
      return detail::total_greater(a.score, b.score);
    });
    std::size_t chosen = 0;
    // A first draw below 0.66 takes the best candidate. Otherwise the power 1.8 bends a second
    // draw towards the front of the best seven: u = 0.5 gives 0.287 × 7 = 2.01, index 2, and u =
    // 0.3 still gives index 0.
    if (random.next() >= 0.66) {
      const double u = random.next();
      const std::size_t c = std::min<std::size_t>(candidates.size(), 7);
      chosen = std::min(c - 1, static_cast<std::size_t>(std::floor(std::pow(u, 1.8) * static_cast<double>(c))));
    }
    copies.push_back({candidates[chosen].x, candidates[chosen].y, candidates[chosen].angle});
  }
  return copies;
}

std::expected<std::vector<Json>, std::string> run_free_growth(GrowthRequest request, const StopFlag& stop,
                                                              const PatternEventSink& sink, GrowthRecordForm form) {
  if (!growth_request_is_valid(request)) return fail(kInvalidGrowthRequest);
  GrowthContext context(request, stop);
  if (auto s = check_growth_budget(context); !s) return std::unexpected(s.error());
  if (request.motifs.empty()) return std::vector<Json>{};
  const auto& motifs = request.motifs;

  const auto keep = [&](std::vector<GrowthCopy> copies, double fill_weight,
                        double window_weight) -> std::expected<Candidate, std::string> {
    auto cluster = build_growth_cluster(context, copies);
    if (!cluster) return std::unexpected(cluster.error());
    auto measure = measure_growth_windows(context, *cluster);
    if (!measure) return std::unexpected(measure.error());
    const double fill = static_cast<double>(copies.size()) * request.area /
                        std::max(static_cast<double>(cluster->width * cluster->height), 1.0);
    const double score = fill_weight * fill + window_weight * measure->score;
    return Candidate{std::move(copies), std::move(*cluster), *measure, score};
  };

  std::vector<Candidate> stage_one;
  for (std::uint32_t g = 1; g <= 7; ++g) {
    // Unsigned multiplication wraps, and the multiplier is odd, so each g gets a seed of its own.
    const std::uint32_t seed = (g * 2654435761u) ^ 1374496523u;
    auto copies = grow_copy_cluster(context, seed, 16, motifs, nullptr);
    if (!copies) return std::unexpected(copies.error());
    // A run that stuck below 10 copies is dropped, and sends no progress either.
    if (copies->size() < 10) continue;
    auto candidate = keep(std::move(*copies), 0.08, 1.0);
    if (!candidate) return std::unexpected(candidate.error());
    stage_one.push_back(std::move(*candidate));
    send_growth_progress(sink, form, kStageOnePhase, static_cast<double>(g) / 7);
  }
  sort_by_score(stage_one);

  std::vector<Candidate> stage_two;
  const std::size_t grown = std::min<std::size_t>(stage_one.size(), 4);
  for (std::size_t k = 0; k < grown; ++k) {
    for (std::uint32_t j = 0; j < 2; ++j) {
      const std::uint32_t seed = (static_cast<std::uint32_t>(k + 1) * 2246822519u) ^ j ^ 2654435769u;
      // Two seeds continue from the same start; grow_copy_cluster copies it, so stage_one stays
      // intact.
      auto copies = grow_copy_cluster(context, seed, 32, motifs, &stage_one[k].copies);
      if (!copies) return std::unexpected(copies.error());
      if (copies->size() < 16) continue;
      auto candidate = keep(std::move(*copies), 0.1, 0.9);
      if (!candidate) return std::unexpected(candidate.error());
      stage_two.push_back(std::move(*candidate));
    }
    // Sent once per start even if both runs were dropped; grown is at least 1 inside this loop.
    send_growth_progress(sink, form, kStageTwoPhase, static_cast<double>(k + 1) / static_cast<double>(grown));
  }
  sort_by_score(stage_two);

  std::vector<Json> answer;
  // At most 4 × 3 = 12 records, listed by the rank of their cluster and not sorted again by their
  // own score.
  for (std::size_t k = 0; k < std::min<std::size_t>(stage_two.size(), 4); ++k) {
    auto records = evaluate_growth_lattices(context, stage_two[k].cluster, stage_two[k].measure);
    if (!records) return std::unexpected(records.error());
    for (Json& record : *records) answer.push_back(std::move(record));
  }
  return answer;
}

}  // namespace brennholt::pattern
