#pragma once
// RARO DODI requests for the tests: items made of raw shapes drawn as text, and an
// independent check of a plan against the request it answers.

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "records/fresh_plan_records.hpp"
#include "records/fresh_records.hpp"
#include "nesting/raster/tests/raster_fixtures.hpp"

namespace brennholt::raster::testing {

namespace fresh = models::fullnest_fresh;

// A raw shape at (x, y) in its variant's box, grown by `pad`.
inline fresh::Shape raw_shape(const std::vector<std::string>& picture, std::int32_t pad, std::int32_t x = 0,
                              std::int32_t y = 0) {
  fresh::Shape shape;
  shape.x = x;
  shape.y = y;
  shape.w = picture.at(0).size();
  shape.h = picture.size();
  shape.lab_pad = pad;
  shape.lab_dw = shape.w + 2 * static_cast<std::size_t>(pad);
  shape.lab_dh = shape.h + 2 * static_cast<std::size_t>(pad);
  shape.lab_source_runs = rows_of(picture);
  return shape;
}

inline std::vector<std::string> block(std::size_t w, std::size_t h) {
  return std::vector<std::string>(h, std::string(w, '#'));
}

// The picture turned a quarter clockwise.
inline std::vector<std::string> quarter_turn(const std::vector<std::string>& picture) {
  std::vector<std::string> turned(picture[0].size(), std::string(picture.size(), '.'));
  for (std::size_t y = 0; y < picture.size(); ++y)
    for (std::size_t x = 0; x < picture[0].size(); ++x) turned[x][picture.size() - 1 - y] = picture[y][x];
  return turned;
}

// One item whose variants are the given pictures (one shape each, box = picture).
inline fresh::Item item_of(std::uint64_t index, double area, const std::vector<std::vector<std::string>>& variants,
                           std::int32_t pad) {
  fresh::Item item;
  item.item_index = index;
  item.area = area;
  for (std::size_t v = 0; v < variants.size(); ++v) {
    fresh::Variant variant;
    variant.variant_index = v;
    variant.angle = 90.0 * static_cast<double>(v);
    variant.w = static_cast<std::int32_t>(variants[v][0].size());
    variant.h = static_cast<std::int32_t>(variants[v].size());
    variant.parts.push_back(raw_shape(variants[v], pad));
    item.variants.push_back(variant);
  }
  return item;
}

inline fresh::Request sheet_request(std::int32_t gw, std::int32_t gh, std::uint64_t worker = 0) {
  fresh::Request request;
  request.gw = gw;
  request.gh = gh;
  request.res_mm = 1;
  request.gap_px = 0;
  request.worker_index = worker;
  request.seed = 7;
  return request;
}

// Checks what the page relies on, without the engine's code: every placed item is a known
// item placed once, with a known variant's size and angle, inside the sheet; no material
// pixel lies on a blocked pixel or within the gap (the largest shape pad) of another part's
// material. Answers "" or the first fault.
inline std::string plan_fault(const fresh::Request& request, const fresh::FreshPlan& plan) {
  std::map<std::uint64_t, const fresh::Item*> items;
  for (const auto& item : request.items) items[item.item_index] = &item;
  std::set<std::uint64_t> seen;
  std::vector<int> owner(static_cast<std::size_t>(request.gw) * static_cast<std::size_t>(request.gh), -1);
  auto cell = [&](std::int64_t x, std::int64_t y) -> int& {
    return owner[static_cast<std::size_t>(y) * static_cast<std::size_t>(request.gw) + static_cast<std::size_t>(x)];
  };
  auto blocked = [&](std::int64_t x, std::int64_t y) {
    if (static_cast<std::size_t>(y) >= request.blocked_runs.row_count()) return false;
    for (const auto& run : request.blocked_runs.row(static_cast<std::size_t>(y)))
      if (run.start <= x && x <= run.end) return true;
    return false;
  };
  std::int32_t gap = 0;
  double area = 0;
  for (std::size_t p = 0; p < plan.placed.size(); ++p) {
    const fresh::Placement& placed = plan.placed[p];
    std::ostringstream where;
    where << "placement " << p << " (item " << placed.item_index << ")";
    if (!items.count(placed.item_index)) return where.str() + ": unknown item";
    if (!seen.insert(placed.item_index).second) return where.str() + ": placed twice";
    const fresh::Item& item = *items[placed.item_index];
    if (placed.variant_index >= item.variants.size()) return where.str() + ": unknown variant";
    const fresh::Variant& variant = item.variants[placed.variant_index];
    if (placed.w != variant.w || placed.h != variant.h || placed.angle != variant.angle || placed.area != item.area)
      return where.str() + ": not the variant's size, angle or area";
    if (placed.x < 0 || placed.y < 0 || placed.x + placed.w > request.gw || placed.y + placed.h > request.gh)
      return where.str() + ": box outside the sheet";
    area += item.area;
    for (const auto& shape : variant.parts) {
      gap = std::max(gap, shape.lab_pad);
      const auto& source = *shape.lab_source_runs;
      for (std::size_t row = 0; row < source.row_count(); ++row)
        for (const auto& run : source.row(row))
          for (std::int32_t column = run.start; column <= run.end; ++column) {
            const std::int64_t x = std::int64_t{placed.x} + shape.x + column;
            const std::int64_t y = std::int64_t{placed.y} + shape.y + static_cast<std::int64_t>(row);
            if (x < 0 || y < 0 || x >= request.gw || y >= request.gh) return where.str() + ": material off the sheet";
            if (blocked(x, y)) return where.str() + ": material on a blocked pixel";
            if (cell(x, y) != -1 && cell(x, y) != static_cast<int>(p)) return where.str() + ": overlaps another part";
            cell(x, y) = static_cast<int>(p);
          }
    }
  }
  // The gap: no material of another part within distance `gap` (the disk of the pads).
  for (std::int64_t y = 0; y < request.gh; ++y)
    for (std::int64_t x = 0; x < request.gw; ++x) {
      const int mine = cell(x, y);
      if (mine < 0) continue;
      for (std::int64_t dy = -gap; dy <= gap; ++dy)
        for (std::int64_t dx = -gap; dx <= gap; ++dx) {
          if (dx * dx + dy * dy > std::int64_t{gap} * gap) continue;
          const std::int64_t nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= request.gw || ny >= request.gh) continue;
          if (cell(nx, ny) >= 0 && cell(nx, ny) != mine) return "parts closer than the gap";
        }
    }
  if (plan.placed_count != plan.placed.size()) return "placedCount differs";
  if (std::fabs(plan.placed_area - area) > 1e-9 * (1 + area)) return "placedArea differs";
  if (!plan.complete || plan.kind != "fresh" || plan.run != 0) return "not a complete fresh plan";
  return "";
}

}  // namespace brennholt::raster::testing
