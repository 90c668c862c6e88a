/*
 * Turns the hole components of a host into ranges of positions for the rotated variants of a
 * cluster. The request and its components are checked once, then one pass per variant compares its
 * box with the component boxes, collecting windows and remembering the closest component. If that
 * pass yields no window, a cluster of two or more may get one spanning the frame; separately, the
 * closest component may be reported as a near miss. Results keep the order of the variants. A
 * second entry point ignores components and works from the frame size alone.
 */
#include "nesting/raster/prefill_windows.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace brennholt::raster {
namespace {

using models::prefill::Component;
using models::prefill_windows::Request;
using models::prefill_windows::Variant;
using models::prefill_windows::WindowCandidate;

constexpr double kNearMissReachMm = 12;
constexpr double kFinestResMm = 0.25;
constexpr double kNearMissShare = 0.03;
constexpr double kNearMissFewestPixels = 8;
constexpr std::size_t kComponentPollPeriod = 256;

std::string text(std::string_view value) { return std::string(value); }

// The product of the sides is formed first but read only after both sides are known to be within
// 32768, so a wrapped product cannot pass. The pair limit bounds the work of the main loop:
// 100,000 components are accepted with at most 50 variants.
bool valid_request(const Request& r) {
  const std::size_t cells = r.dw * r.dh;
  return r.dw >= 1 && r.dw <= kMaxWindowFrameSide && r.dh >= 1 && r.dh <= kMaxWindowFrameSide &&
         cells <= kMaxWindowFrameCells && r.hole_pixels <= cells && r.components.size() <= kMaxWindowComponents &&
         r.variants.size() <= kMaxWindowVariants && r.components.size() * r.variants.size() <= kMaxWindowPairs &&
         std::isfinite(r.hx0) && std::isfinite(r.hy0) && std::isfinite(r.res_mm) && r.res_mm > 0 &&
         std::isfinite(r.material_px) && r.material_px >= 0 && r.cluster_len != 0;
}

// Box bounds are inclusive, so min_x 3 and max_x 7 must come with w 5. Testing min against max
// before subtracting keeps the unsigned difference from wrapping.
bool valid_component(const Component& c, std::size_t dw, std::size_t dh) {
  return c.w >= 1 && c.h >= 1 && c.min_x <= c.max_x && c.max_x < dw && c.min_y <= c.max_y && c.max_y < dh &&
         c.w == c.max_x - c.min_x + 1 && c.h == c.max_y - c.min_y + 1 && c.area >= 1 && c.area <= c.w * c.h;
}

// A side of zero passes; the angle must be finite but has no range.
bool valid_variant(const Variant& v) {
  return std::isfinite(v.w) && std::isfinite(v.h) && std::isfinite(v.angle) && v.w >= 0 &&
         v.w <= kMaxWindowVariantSide && v.h >= 0 && v.h <= kMaxWindowVariantSide;
}

// 12 mm in pixels, at least 2, the resolution taken as at least 0.25 mm per pixel.
double near_miss_reach(double res_mm) {
  // At 0.5 mm per pixel this gives 24; at 0.1 mm the floor of 0.25 gives 48; at 10 mm the rounded
  // 1 is raised to 2.
  return std::max(std::round(kNearMissReachMm / std::max(res_mm, kFinestResMm)), 2.0);
}

}  // namespace

// A positive overflow means the box itself did not fit ("bbox"); otherwise the box fitted and the
// reason is "shape". The score grows with ratio, capped at 1, and shrinks with overflow: ratio
// 0.8, material 100 and overflow 3 give 1.3 * 100 / 4 = 32.5, against 130 without overflow.
models::prefill::NearMiss build_window_near_miss(const Request& request, const Variant& variant, const Component& comp,
                                                 double overflow, double ratio) {
  return {request.host_index,
          request.root_index,
          request.root_rev,
          variant.angle,
          comp,
          overflow > 0 ? "bbox" : "shape",
          overflow,
          (std::min(ratio, 1.0) + 0.5) * request.material_px / (1 + overflow),
          request.material_px};
}

std::expected<std::vector<WindowsResult>, std::string> find_prefill_host_windows(const Request& request,
                                                                                 const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  if (!valid_request(request)) return std::unexpected(text(kInvalidWindowRequest));
  for (const Component& comp : request.components)
    if (!valid_component(comp, request.dw, request.dh)) return std::unexpected(text(kInvalidWindowComponent));

  const double reach = near_miss_reach(request.res_mm);
  const double dw = static_cast<double>(request.dw), dh = static_cast<double>(request.dh);
  std::vector<WindowsResult> results;
  results.reserve(request.variants.size());
  for (const Variant& variant : request.variants) {
    // Variants are checked as they are reached, so an invalid one also discards the results
    // already built for those before it.
    if (!valid_variant(variant)) return std::unexpected(text(kInvalidWindowVariant));
    WindowsResult result;
    struct Closest {
      // Points into request.components, which does not change during the call, so it is still
      // valid when the near miss is built.
      const Component* comp;
      double overflow, ratio;
    };
    std::optional<Closest> closest;
    for (std::size_t c = 0; c < request.components.size(); ++c) {
      if (c % kComponentPollPeriod == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
      const Component& comp = request.components[c];
      const double area = static_cast<double>(comp.area);
      // A component with fewer pixels than the material is dropped before the closest test, so it
      // can become neither a window nor a near miss.
      if (area < request.material_px) continue;
      const double cw = static_cast<double>(comp.w), ch = static_cast<double>(comp.h);
      const double fill = request.material_px / std::max(area, 1.0);
      const double box_ratio = variant.w * variant.h / std::max(cw * ch, 1.0);
      // The tighter of two measures: a 10 x 4 box in a 12 x 5 component of area 50 with material
      // 30 gives 40 / 60 = 0.67 by box and 0.6 by area, so 0.67.
      const double ratio = std::max(box_ratio, fill);
      // Excess is added per axis, and spare room on one axis does not offset it: a 10 x 8 box
      // against 9 x 6 gives 1 + 2 = 3.
      const double overflow = std::max(variant.w - cw, 0.0) + std::max(variant.h - ch, 0.0);
      // Smallest overflow wins, then the higher ratio; on a full tie the earlier component stays.
      if (!closest || overflow < closest->overflow || (overflow == closest->overflow && ratio > closest->ratio))
        closest = Closest{&comp, overflow, ratio};
      if (overflow > 0) continue;
      // The range holds positions of the box's lower corner. The + 1 is there because max_x is an
      // inclusive pixel whose far edge lies at max_x + 1: with hx0 100, min_x 10, max_x 19 and a
      // width of 4, x runs from 110 to 116.
      WindowCandidate window{request.hx0 + static_cast<double>(comp.min_x),
                             request.hy0 + static_cast<double>(comp.min_y),
                             request.hx0 + static_cast<double>(comp.max_x) - variant.w + 1,
                             request.hy0 + static_cast<double>(comp.max_y) - variant.h + 1,
                             comp,
                             ratio,
                             fill,
                             std::nullopt};
      // With no overflow the range cannot be negative in exact arithmetic, so this test matters
      // only where rounding has swapped its ends.
      if (window.min_x <= window.max_x && window.min_y <= window.max_y) result.windows.push_back(std::move(window));
    }
    // The material is compared with the hole pixels of the whole host here, since the parts may be
    // spread over several holes. The window names no component, has ratio 0 and takes its fill
    // from that total.
    if (result.windows.empty() && request.cluster_len >= 2 &&
        request.material_px <= static_cast<double>(request.hole_pixels) && dw >= variant.w && dh >= variant.h) {
      result.windows.push_back(WindowCandidate{
          request.hx0, request.hy0, request.hx0 + dw - variant.w, request.hy0 + dh - variant.h, std::nullopt, 0,
          request.material_px / std::max(static_cast<double>(request.hole_pixels), 1.0), true});
      result.multi_hole_fallback = true;
    }
    // This does not depend on whether windows were found. The material must reach 3% of the
    // component's area and at least 8 pixels: area 1000 asks for 30, area 100 for 8.
    if (closest && closest->overflow <= reach &&
        request.material_px >=
            std::max(kNearMissShare * static_cast<double>(closest->comp->area), kNearMissFewestPixels))
      result.near_miss = build_window_near_miss(request, variant, *closest->comp, closest->overflow, closest->ratio);
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    results.push_back(std::move(result));
  }
  return results;
}

std::vector<WindowsResult> whole_host_windows(std::span<const Variant> variants, std::size_t dw, std::size_t dh,
                                              double hx0, double hy0) {
  std::vector<WindowsResult> results;
  results.reserve(variants.size());
  for (const Variant& variant : variants) {
    WindowsResult result;
    const double fw = static_cast<double>(dw), fh = static_cast<double>(dh);
    // A variant larger than the frame still gets an entry, with no windows, so index i of the
    // answer belongs to variant i. A width of 30 in a frame of 100 at hx0 5 gives x from 5 to 75.
    if (fw >= variant.w && fh >= variant.h)
      result.windows.push_back(
          WindowCandidate{hx0, hy0, hx0 + fw - variant.w, hy0 + fh - variant.h, std::nullopt, 0, 0, std::nullopt});
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace brennholt::raster
