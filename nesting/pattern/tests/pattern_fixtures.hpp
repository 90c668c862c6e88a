#pragma once
// Small part bitmaps for the pattern tests: one byte per pixel, row by row, 1 = material.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_learn.hpp"

namespace brennholt::pattern::testing {

struct Bitmap {
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::vector<std::uint8_t> cells;

  std::uint8_t& at(std::int32_t x, std::int32_t y) { return cells[static_cast<std::size_t>(y * w + x)]; }
};

inline Bitmap filled(std::int32_t w, std::int32_t h, std::uint8_t value = 1) {
  return {w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), value)};
}

// An L of two bars `thick` pixels wide in a w × h box.
inline Bitmap ell(std::int32_t w, std::int32_t h, std::int32_t thick) {
  Bitmap b = filled(w, h, 0);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      if (x < thick || y >= h - thick) b.at(x, y) = 1;
  return b;
}

inline Bitmap disk(std::int32_t diameter) {
  Bitmap b = filled(diameter, diameter, 0);
  const double r = diameter / 2.0;
  for (std::int32_t y = 0; y < diameter; ++y)
    for (std::int32_t x = 0; x < diameter; ++x)
      if (std::hypot(x + 0.5 - r, y + 0.5 - r) <= r) b.at(x, y) = 1;
  return b;
}

// A ring with a gap on its right: the letter C.
inline Bitmap letter_c(std::int32_t size, std::int32_t thick) {
  Bitmap b = filled(size, size, 0);
  const double c = size / 2.0, outer = size / 2.0, inner = outer - thick;
  for (std::int32_t y = 0; y < size; ++y)
    for (std::int32_t x = 0; x < size; ++x) {
      const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
      if (d <= outer && d >= inner && !(x > c && std::abs(y + 0.5 - c) < thick)) b.at(x, y) = 1;
    }
  return b;
}

// Blobs on a random background, so that notches, holes and single pixels occur.
inline Bitmap random_bitmap(std::mt19937& random, std::int32_t max_side) {
  std::uniform_int_distribution<std::int32_t> side(1, max_side);
  Bitmap b = filled(side(random), side(random), 0);
  std::bernoulli_distribution noise(std::uniform_real_distribution<double>(0.1, 0.8)(random));
  for (auto& cell : b.cells) cell = noise(random) ? 1 : 0;
  b.cells[static_cast<std::size_t>(std::uniform_int_distribution<std::int32_t>(0, b.w * b.h - 1)(random))] = 1;
  return b;
}

inline models::pattern_learn::Request learn_request(const Bitmap& b, std::size_t gap, double area = 0,
                                                    std::size_t max_pairs = 0) {
  return {static_cast<std::size_t>(b.w), static_cast<std::size_t>(b.h), b.cells, gap, area, max_pairs};
}

// The bitmap turned a quarter turn clockwise on screen (y down): pixel (x, y) goes to
// (h − 1 − y, x), as a vector (dx, dy) goes to (−dy, dx).
inline Bitmap quarter_turn(const Bitmap& b) {
  Bitmap turned = filled(b.h, b.w, 0);
  for (std::int32_t y = 0; y < b.h; ++y)
    for (std::int32_t x = 0; x < b.w; ++x) turned.at(b.h - 1 - y, x) = b.cells[static_cast<std::size_t>(y * b.w + x)];
  return turned;
}

// The bitmap turned by `degrees` about its centre, sampled at pixel centres into the box of
// the turned rectangle.
inline Bitmap turned(const Bitmap& b, double degrees) {
  const double a = degrees * 3.141592653589793 / 180, c = std::cos(a), s = std::sin(a);
  Bitmap out = filled(static_cast<std::int32_t>(std::ceil(std::abs(b.w * c) + std::abs(b.h * s) - 1e-9)),
                      static_cast<std::int32_t>(std::ceil(std::abs(b.w * s) + std::abs(b.h * c) - 1e-9)), 0);
  for (std::int32_t y = 0; y < out.h; ++y)
    for (std::int32_t x = 0; x < out.w; ++x) {
      const double u = x + 0.5 - out.w / 2.0, v = y + 0.5 - out.h / 2.0;
      const auto px = static_cast<std::int32_t>(std::floor(c * u + s * v + b.w / 2.0));
      const auto py = static_cast<std::int32_t>(std::floor(-s * u + c * v + b.h / 2.0));
      if (px >= 0 && py >= 0 && px < b.w && py < b.h) out.at(x, y) = b.cells[static_cast<std::size_t>(py * b.w + px)];
    }
  return out;
}

// A variant of the sheet stages made from the bitmap's raw raster, its box the bitmap's.
inline models::pattern::Variant raw_variant(const Bitmap& b, double pad) {
  models::pattern::Variant v;
  v.w = b.w;
  v.h = b.h;
  v.pad = pad;
  v.raw_raster = models::pattern::RawRaster{static_cast<std::size_t>(b.w), static_cast<std::size_t>(b.h),
                                            pattern_mask_to_runs(b.cells, b.w, b.h)};
  return v;
}

// The workbench's rotation table: row i holds the cosine and sine of i/2 degrees and of its
// negative.
inline std::vector<models::pattern::Trig> trig_table() {
  std::vector<models::pattern::Trig> rows;
  for (int i = 0; i < 720; ++i) {
    const double a = i * 0.5 * 3.141592653589793 / 180;
    rows.push_back({std::cos(a), std::sin(a), std::cos(-a), std::sin(-a)});
  }
  return rows;
}

// A right triangle filling the lower left half of an n × n box.
inline Bitmap triangle(std::int32_t n) {
  Bitmap b = filled(n, n, 0);
  for (std::int32_t y = 0; y < n; ++y)
    for (std::int32_t x = 0; x <= y; ++x) b.at(x, y) = 1;
  return b;
}

}  // namespace brennholt::pattern::testing
