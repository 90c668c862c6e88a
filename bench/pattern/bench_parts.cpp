/*
 * Draws the benchmark parts as rasters of 0 and 1 and pairs each with its known lattice density,
 * or 0. Letters are filled from the runs of a glyph; the other shapes hand a point test to one
 * shared sampler, which builds the raster. Where a shape's width or height is irrational its box
 * is rounded up to whole pixels, so the true outline ends a little inside the box.
 */
#include "bench/pattern/bench_parts.hpp"

#include <cmath>
#include <numbers>

#include "bench/raster/letters.hpp"

namespace brennholt::bench {
namespace {

// Asks `inside` at (x + 0.5, y + 0.5), so a pixel is set exactly when its centre passes; partial
// cover doesn't count.
template <class Inside>
ReferenceRaster sample(std::int32_t w, std::int32_t h, Inside inside) {
  ReferenceRaster raster{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0)};
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      raster.cells[static_cast<std::size_t>(y * w + x)] = inside(x + 0.5, y + 0.5) ? 1 : 0;
  return raster;
}

}  // namespace

BenchPart letter_part(int index, std::int32_t height) {
  const Glyph glyph = letter(index, height);
  ReferenceRaster raster{glyph.w, glyph.h, std::vector<std::uint8_t>(static_cast<std::size_t>(glyph.w * glyph.h), 0)};
  for (std::int32_t y = 0; y < glyph.h; ++y)
    for (const models::Run& run : glyph.rows.row(static_cast<std::size_t>(y)))
      for (std::int32_t x = run.start; x <= run.end; ++x) raster.cells[static_cast<std::size_t>(y * glyph.w + x)] = 1;
  // The order has to match the index order of letter(). The name wraps at kLetterCount while
  // letter() gets the index as given, so index 12 is named A again.
  static constexpr std::string_view kNames = "ABCEHLOTVXZD";
  std::string name(kNames.substr(static_cast<std::size_t>(index % kLetterCount), 1));
  name += std::to_string(height);
  return {name, raster, 0};
}

BenchPart square_part(std::int32_t side) {
  return {"square", sample(side, side, [](double, double) { return true; }), 1};
}

BenchPart hexagon_part(std::int32_t height) {
  // Pointy top: circumradius R = height / 2, width √3·R.
  const double r = height / 2.0, half_w = std::sqrt(3.0) / 2 * r;
  // Height 100 gives R = 50 and a width of 86.6, so 87 columns; u is measured from the middle of
  // those columns.
  const auto w = static_cast<std::int32_t>(std::ceil(2 * half_w));
  return {"hexagon", sample(w, height, [&](double x, double y) {
            const double u = std::abs(x - w / 2.0), v = std::abs(y - r);
            return u <= half_w && v <= r - u / std::sqrt(3.0);
          }),
          1};
}

BenchPart disk_part(std::int32_t diameter) {
  const double r = diameter / 2.0;
  return {"disk", sample(diameter, diameter, [&](double x, double y) { return std::hypot(x - r, y - r) <= r; }),
          std::numbers::pi / std::sqrt(12.0)};
}

BenchPart triangle_part(std::int32_t side) {
  const double height = side * std::sqrt(3.0) / 2;
  const auto h = static_cast<std::int32_t>(std::ceil(height));
  return {"triangle", sample(side, h, [&](double x, double y) {
            // Apex at the top centre, base along the bottom.
            const double from_top = y / height;
            // For side 100 the first row's centre is at y = 0.5, where the half width is 0.29; the
            // nearest pixel centres are 0.5 off the axis, so that row stays empty.
            return y <= height && std::abs(x - side / 2.0) <= from_top * side / 2;
          }),
          2.0 / 3.0};
}

BenchPart pentagon_part(std::int32_t height) {
  // Circumradius R: the height from the top vertex to the bottom edge is R·(1 + cos 36°).
  const double pi = 3.141592653589793;
  const double radius = height / (1 + std::cos(pi / 5));
  const double width = 2 * radius * std::sin(2 * pi / 5);
  const auto w = static_cast<std::int32_t>(std::ceil(width));
  const double cx = width / 2, cy = radius;
  return {"pentagon", sample(w, height, [&](double x, double y) {
            for (int k = 0; k < 5; ++k) {
              // Inside every edge's half plane: the edge's outward normal points at angle 90° + 36° + 72k from up.
              const double a = pi / 2 + pi / 5 + 2 * pi * k / 5;
              const double nx = std::cos(a), ny = -std::sin(a);
              // k = 2 gives the normal (0, 1), the bottom edge: y − R ≤ R·cos 36° means y ≤
              // height. The shape is convex, so failing one edge is enough to leave a point out.
              if ((x - cx) * nx + (y - cy) * ny > radius * std::cos(pi / 5)) return false;
            }
            return true;
          }),
          0};
}

}  // namespace brennholt::bench
