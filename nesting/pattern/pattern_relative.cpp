/*
 * Slides a second bitmap, the variant, over a window of whole-pixel offsets around the first one
 * and keeps the offsets where the two do not overlap. Each clear offset gets a pre-score from its
 * bounding boxes alone; a best-first queue then yields candidates, and those too close to an
 * already chosen pair are passed over. Strict mode also measures contact along the variant's
 * outline and sorts the chosen pairs again by a fuller score, while loose mode keeps the pre-score
 * order. The mask built at the start carries the stop and budget state that the later phases
 * check.
 */
#include "nesting/pattern/pattern_relative.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "nesting/pattern/detail/ranked_offsets.hpp"
#include "nesting/pattern/detail/total_order.hpp"
#include "nesting/pattern/pattern_learn.hpp"

namespace brennholt::pattern {
namespace {

using detail::RankedOffset;
using models::PatternPair;
using models::pattern_relative::Request;

constexpr std::uint64_t kMaxSide = 4096;
constexpr std::uint64_t kMaxCells = 16'000'000;
constexpr std::uint64_t kMaxGap = 256;
constexpr std::uint64_t kMaxStep = 64;
constexpr std::uint64_t kMaxLimit = 64;
constexpr double kMaxAngle = 10'000'000;
constexpr double kMaxRadius = 10'000;
constexpr double kMaxSeedOffset = 1'000'000;
constexpr std::uint64_t kMaxScanPoints = 4'000'000;

// The sides are bounded before they are multiplied, so the product cannot overflow. The cell limit
// still matters: 4096 × 4096 is 16,777,216 and is refused. A bitmap without a single material
// pixel is invalid too.
bool bitmap_is_valid(std::size_t w, std::size_t h, const models::pattern::Mask& mask) {
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide || w * h > kMaxCells || mask.size() != w * h) return false;
  bool material = false;
  for (std::uint8_t b : mask) {
    if (b > 1) return false;
    material = material || b == 1;
  }
  return material;
}

bool request_is_valid(const Request& r) {
  if (!bitmap_is_valid(r.w, r.h, r.mask) || !bitmap_is_valid(r.variant_w, r.variant_h, r.variant_mask)) return false;
  if (r.gap_px > kMaxGap || r.xy_step < 1 || r.xy_step > kMaxStep || r.limit < 1 || r.limit > kMaxLimit) return false;
  // The area is compared with the first bitmap's box, whose sides were proved in range above.
  if (!std::isfinite(r.area) || r.area <= 0 || r.area > static_cast<double>(r.w * r.h)) return false;
  if (!std::isfinite(r.angle) || std::abs(r.angle) > kMaxAngle) return false;
  if (!std::isfinite(r.radius) || r.radius < 0 || r.radius > kMaxRadius) return false;
  if (r.seed) {
    const auto near = [](double v) { return std::isfinite(v) && std::abs(v) <= kMaxSeedOffset; };
    if (!near(r.seed->dcx) || !near(r.seed->dcy)) return false;
  }
  return true;
}

// Inclusive ranges for the variant's top-left corner, measured from the first bitmap's top-left
// corner.
struct Window {
  std::int64_t x_min = 0, x_max = 0, y_min = 0, y_max = 0, step = 1;
};

Window scan_window(const Request& r) {
  const auto w = static_cast<double>(r.w), h = static_cast<double>(r.h);
  const auto vw = static_cast<double>(r.variant_w), vh = static_cast<double>(r.variant_h);
  if (r.seed) {
    // The seed is a distance between centres, the window one between corners. With w = 90, a
    // variant 60 wide and dcx = 90, the corner offset is 90 - 30 + 45 = 105, and a radius of 5
    // scans 100 to 110. A seeded scan goes pixel by pixel and ignores `xy_step`.
    const double cx = r.seed->dcx - vw / 2 + w / 2, cy = r.seed->dcy - vh / 2 + h / 2;
    return {static_cast<std::int64_t>(std::floor(cx - r.radius)), static_cast<std::int64_t>(std::ceil(cx + r.radius)),
            static_cast<std::int64_t>(std::floor(cy - r.radius)), static_cast<std::int64_t>(std::ceil(cy + r.radius)), 1};
  }
  const auto g = static_cast<std::int64_t>(r.gap_px);
  // Unseeded, the window reaches past the point where the boxes are a gap apart by 22 % of the
  // side, at least 4 pixels. With w = 90, a variant 60 wide and gap 4, the margin is 20 and dx
  // runs from -84 to 114.
  const auto mx = std::max<std::int64_t>(4, static_cast<std::int64_t>(std::ceil(0.22 * w)));
  const auto my = std::max<std::int64_t>(4, static_cast<std::int64_t>(std::ceil(0.22 * h)));
  return {-(static_cast<std::int64_t>(r.variant_w) + g + mx), static_cast<std::int64_t>(r.w) + g + mx,
          -(static_cast<std::int64_t>(r.variant_h) + g + my), static_cast<std::int64_t>(r.h) + g + my,
          static_cast<std::int64_t>(r.xy_step)};
}

// The box measures of the two copies' frames at an offset.
struct BoxMeasures {
  double density = 0;
  double inter = 0;
};

class PairBoxes {
 public:
  explicit PairBoxes(const Request& r)
      : w_(static_cast<std::int64_t>(r.w)), h_(static_cast<std::int64_t>(r.h)),
        vw_(static_cast<std::int64_t>(r.variant_w)), vh_(static_cast<std::int64_t>(r.variant_h)), area_(r.area) {}

  // Two 10 by 10 boxes with area 60 at offset (8, 0) share a joint box of 18 × 10, so the density
  // is 120 / 180 = 0.667. Their boxes overlap in 2 × 10 pixels, so `inter` is 20 / 100 = 0.2. Both
  // copies count with the same area, and the overlap is relative to the first box. Overlapping
  // boxes are no collision: material may interlock inside them.
  BoxMeasures at(std::int64_t dx, std::int64_t dy) const {
    const std::int64_t union_w = std::max(w_, dx + vw_) - std::min<std::int64_t>(dx, 0);
    const std::int64_t union_h = std::max(h_, dy + vh_) - std::min<std::int64_t>(dy, 0);
    const std::int64_t overlap_w = std::max<std::int64_t>(0, std::min(w_, dx + vw_) - std::max<std::int64_t>(dx, 0));
    const std::int64_t overlap_h = std::max<std::int64_t>(0, std::min(h_, dy + vh_) - std::max<std::int64_t>(dy, 0));
    return {2 * area_ / static_cast<double>(std::max<std::int64_t>(1, union_w * union_h)),
            static_cast<double>(overlap_w * overlap_h) / static_cast<double>(std::max<std::int64_t>(1, w_ * h_))};
  }

 private:
  std::int64_t w_, h_, vw_, vh_;
  double area_;
};

// Material pixels of the variant with an empty or outside pixel among their four neighbours.
std::expected<std::vector<PixelPoint>, std::string> variant_boundary(const PatternMask& mask, const Request& r) {
  const auto w = static_cast<std::int32_t>(r.variant_w), h = static_cast<std::int32_t>(r.variant_h);
  // Pixels outside the bitmap count as empty, so material on its edge belongs to the boundary. The
  // range test must come before the index.
  const auto material = [&](std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < w && y < h &&
           r.variant_mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] != 0;
  };
  std::vector<PixelPoint> boundary;
  for (std::int32_t y = 0; y < h; ++y) {
    if (auto status = check_pair_search_budget(mask); !status) return std::unexpected(status.error());
    for (std::int32_t x = 0; x < w; ++x)
      if (material(x, y) &&
          (!material(x - 1, y) || !material(x + 1, y) || !material(x, y - 1) || !material(x, y + 1)))
        boundary.push_back({x, y});
  }
  return boundary;
}

}  // namespace

std::expected<std::vector<PatternPair>, std::string> search_relative_pairs(Request request, const StopFlag& stop) {
  // Must stay first: the narrowing casts below rely on these limits.
  if (!request_is_valid(request)) return fail(kInvalidRelativeRequest);
  auto built = build_pattern_mask(request.mask, static_cast<std::int32_t>(request.w),
                                  static_cast<std::int32_t>(request.h), static_cast<std::int32_t>(request.gap_px), stop);
  if (!built) return std::unexpected(built.error());
  PatternMask& mask = *built;
  // Releases the pixels; from here the search uses the built mask and the request's sizes.
  request.mask = {};

  const Window window = scan_window(request);
  // Both ends count: -84 to 114 in steps of 2 is 198 / 2 + 1 = 100 columns. The product is tested
  // before the scan, so a wide radius or a fine step fails at once.
  const auto points = static_cast<std::uint64_t>((window.x_max - window.x_min) / window.step + 1) *
                      static_cast<std::uint64_t>((window.y_max - window.y_min) / window.step + 1);
  if (points > kMaxScanPoints) return fail(kRelativeScanTooLarge);

  const RunRows variant_rows = pattern_mask_to_runs(request.variant_mask, static_cast<std::int32_t>(request.variant_w),
                                                    static_cast<std::int32_t>(request.variant_h));
  // Added to a corner offset, these give the distance between centres, the reverse of the seed
  // conversion in `scan_window`.
  const double half_dw = static_cast<double>(request.variant_w) / 2 - static_cast<double>(request.w) / 2;
  const double half_dh = static_cast<double>(request.variant_h) / 2 - static_cast<double>(request.h) / 2;
  const PairBoxes boxes(request);

  std::vector<RankedOffset> clear;
  for (std::int64_t dy = window.y_min; dy <= window.y_max; dy += window.step) {
    if (auto status = check_pair_search_budget(mask); !status) return std::unexpected(status.error());
    const double dcy = static_cast<double>(dy) + half_dh;
    // Centre distances are multiples of half a pixel, so 0.25 cleanly separates zero from its
    // neighbours at ±0.5.
    if (dcy < -0.25) continue;  // only centres below the first copy's, and on its row to its right
    for (std::int64_t dx = window.x_min; dx <= window.x_max; dx += window.step) {
      const double dcx = static_cast<double>(dx) + half_dw;
      if (std::abs(dcy) <= 0.25 && dcx <= 0.25) continue;
      const auto ox = static_cast<std::int32_t>(dx), oy = static_cast<std::int32_t>(dy);
      if (pattern_overlap_at(mask, variant_rows, ox, oy)) continue;
      const BoxMeasures m = boxes.at(dx, dy);
      // The pre-score needs only the boxes, so it is cheap enough for every clear offset; the
      // example in `at` gives 0.667 + 0.02 = 0.687.
      clear.push_back({m.density + 0.1 * m.inter, ox, oy});
    }
  }
  if (auto status = check_pair_search_budget(mask); !status) return std::unexpected(status.error());

  const bool strict = !request.loose;
  std::vector<PixelPoint> boundary;
  if (strict) {
    auto found = variant_boundary(mask, request);
    if (!found) return std::unexpected(found.error());
    boundary = std::move(*found);
  }
  const auto step = static_cast<double>(window.step);
  // At step 1, strict mode asks for more than 1.4 pixels between centres: a direct neighbour at 1
  // is refused, a diagonal one at 1.414 is allowed. Loose mode at step 2 asks for more than 4.4.
  const double separation = strict ? std::max(1.0, 1.4 * step) : std::max(2.0, 2.2 * step);
  // Strict mode does not use the request's limit.
  const std::size_t cap = strict ? kStrictPairLimit : request.limit;

  // Pre-score highest first; in loose mode equal pre-scores by overlap, highest first.
  const auto before = [&boxes, strict](const RankedOffset& a, const RankedOffset& b) {
    const std::int64_t ka = detail::total_order_key(a.pre), kb = detail::total_order_key(b.pre);
    if (ka != kb) return ka > kb;
    if (!strict) {
      // The queue entry carries only the pre-score and the offset, so the overlap is worked out
      // again for ties.
      const double ia = boxes.at(a.dx, a.dy).inter, ib = boxes.at(b.dx, b.dy).inter;
      if (detail::total_order_key(ia) != detail::total_order_key(ib)) return detail::total_greater(ia, ib);
    }
    return detail::scanned_before(a, b);
  };
  // The comparison holds a reference to `boxes`, which must outlive the queue.
  detail::BestFirst queue(std::move(clear), before);
  std::vector<PatternPair> selected;
  while (!queue.empty() && selected.size() < cap) {
    if (auto status = check_pair_search_budget(mask); !status) return std::unexpected(status.error());
    const RankedOffset next = queue.pop();
    const double dcx = next.dx + half_dw, dcy = next.dy + half_dh;
    // Compared only with pairs already chosen, so the better pre-score wins a neighbourhood and
    // the first candidate is always taken. A distance exactly equal to the separation is refused.
    const bool apart = std::all_of(selected.begin(), selected.end(), [&](const PatternPair& s) {
      return std::hypot(dcx - s.dcx, dcy - s.dcy) > separation;
    });
    if (!apart) continue;
    const BoxMeasures m = boxes.at(next.dx, next.dy);
    PatternPair pair{request.angle, next.dx, next.dy, dcx, dcy, m.density, m.inter, next.pre, std::nullopt, std::nullopt};
    // Contact is measured only for chosen pairs, not for every clear offset. In loose mode
    // `contact` and `score` stay empty.
    if (strict) {
      auto contact = pattern_points_contact_at(mask, boundary, next.dx, next.dy);
      if (!contact) return std::unexpected(contact.error());
      pair.contact = *contact;
      // With density 0.667, contact 0.5 and overlap 0.2 the score is 0.667 + 0.1 + 0.016 = 0.783.
      pair.score = pair.density + 0.2 * *contact + 0.08 * pair.inter;
    }
    selected.push_back(pair);
  }
  // Contact can overturn the pre-score order, hence the second sort. It reads `score` unchecked,
  // which holds only because strict mode filled it for each pair. Full ties keep the order of
  // selection.
  if (strict)
    std::stable_sort(selected.begin(), selected.end(), [](const PatternPair& a, const PatternPair& b) {
      if (detail::total_order_key(*a.score) != detail::total_order_key(*b.score))
        return detail::total_greater(*a.score, *b.score);
      return detail::total_greater(a.density, b.density);
    });
  if (auto status = check_pair_search_budget(mask); !status) return std::unexpected(status.error());
  return selected;
}

}  // namespace brennholt::pattern
