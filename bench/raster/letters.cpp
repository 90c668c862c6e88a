/*
 * Draws block letters without a font. A letter is a list of line segments in a unit box, with
 * curves broken into chords. A pixel is filled if its centre lies close enough to one of the
 * segments, and the resulting bitmap is then packed into rows of runs. Letters of one index differ
 * only in scale and pixel rounding.
 */
#include "bench/raster/letters.hpp"

#include <algorithm>
#include <cmath>

namespace brennholt::bench {
namespace {

struct Segment {
  double x0, y0, x1, y1;  // in the letter's unit box: x 0..0.75, y 0..1 (downwards)
};

constexpr double kPi = 3.14159265358979323846;

// Approximates an elliptic arc by 16 chords that share their end points. As y points down, growing
// angles turn clockwise: -π/2 to π/2 goes from the top over the right side to the bottom, as the
// bowls of B and D need.
void arc(std::vector<Segment>& out, double cx, double cy, double rx, double ry, double from, double to) {
  const int steps = 16;
  for (int i = 0; i < steps; ++i) {
    const double a = from + (to - from) * i / steps, b = from + (to - from) * (i + 1) / steps;
    out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a), cx + rx * std::cos(b), cy + ry * std::sin(b)});
  }
}

std::vector<Segment> strokes(int index) {
  std::vector<Segment> s;
  switch (index % 12) {
    case 0:  // A
      s = {{0.05, 0.95, 0.375, 0.05}, {0.375, 0.05, 0.7, 0.95}, {0.18, 0.62, 0.57, 0.62}};
      break;
    case 1:  // B
      s = {{0.1, 0.05, 0.1, 0.95}, {0.1, 0.05, 0.45, 0.05}, {0.1, 0.5, 0.5, 0.5}, {0.1, 0.95, 0.5, 0.95}};
      arc(s, 0.45, 0.275, 0.22, 0.225, -kPi / 2, kPi / 2);
      arc(s, 0.5, 0.725, 0.22, 0.225, -kPi / 2, kPi / 2);
      break;
    case 2:  // C
      arc(s, 0.4, 0.5, 0.32, 0.45, 0.25 * kPi, 1.75 * kPi);
      break;
    case 3:  // E
      s = {{0.1, 0.05, 0.1, 0.95}, {0.1, 0.05, 0.65, 0.05}, {0.1, 0.5, 0.55, 0.5}, {0.1, 0.95, 0.65, 0.95}};
      break;
    case 4:  // H
      s = {{0.1, 0.05, 0.1, 0.95}, {0.65, 0.05, 0.65, 0.95}, {0.1, 0.5, 0.65, 0.5}};
      break;
    case 5:  // L
      s = {{0.1, 0.05, 0.1, 0.95}, {0.1, 0.95, 0.65, 0.95}};
      break;
    case 6:  // O
      arc(s, 0.375, 0.5, 0.3, 0.44, 0, 2 * kPi);
      break;
    case 7:  // T
      s = {{0.05, 0.05, 0.7, 0.05}, {0.375, 0.05, 0.375, 0.95}};
      break;
    case 8:  // V
      s = {{0.05, 0.05, 0.375, 0.95}, {0.375, 0.95, 0.7, 0.05}};
      break;
    case 9:  // X
      s = {{0.07, 0.05, 0.68, 0.95}, {0.68, 0.05, 0.07, 0.95}};
      break;
    case 10:  // Z
      s = {{0.07, 0.05, 0.68, 0.05}, {0.68, 0.05, 0.07, 0.95}, {0.07, 0.95, 0.68, 0.95}};
      break;
    // Takes index 11, the one remainder without a case of its own.
    default:  // D
      s = {{0.1, 0.05, 0.1, 0.95}, {0.1, 0.05, 0.3, 0.05}, {0.1, 0.95, 0.3, 0.95}};
      arc(s, 0.3, 0.5, 0.35, 0.45, -kPi / 2, kPi / 2);
      break;
  }
  return s;
}

// Despite its name, length is the squared length. Clamping t keeps the nearest point on the
// segment: from (0, 0) to (1, 0), the point (2, 0) gets t = 1 and distance 1. A segment without
// length counts as a point.
double distance_to(const Segment& s, double x, double y) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double length = dx * dx + dy * dy;
  const double t = length > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / length, 0.0, 1.0) : 0.0;
  return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

// Run ends are inclusive, and empty rows are kept so that row y stays at index y.
Glyph from_bitmap(const std::vector<std::uint8_t>& cells, std::int32_t w, std::int32_t h) {
  Glyph glyph{w, h, {}};
  for (std::int32_t y = 0; y < h; ++y) {
    glyph.rows.begin_row();
    for (std::int32_t x = 0; x < w;) {
      if (!cells[static_cast<std::size_t>(y * w + x)]) {
        ++x;
        continue;
      }
      const std::int32_t start = x;
      while (x < w && cells[static_cast<std::size_t>(y * w + x)]) ++x;
      models::Run& run = glyph.rows.add_run();
      run.start = start;
      run.end = x - 1;
    }
  }
  return glyph;
}

}  // namespace

Glyph letter(int index, std::int32_t height) {
  const std::vector<Segment> segments = strokes(index);
  const std::int32_t w = static_cast<std::int32_t>(std::lround(height * 0.75));
  // In units of the height, so strokes are 28 pixels thick at height 200. Parts reaching outside
  // the box are cut off, as at the top of the A.
  const double half_stroke = 0.07;
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(w) * static_cast<std::size_t>(height), 0);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      // Samples the pixel's centre. Both axes are divided by the height, which keeps the scale
      // equal and lets ux run up to about 0.75.
      const double ux = (x + 0.5) / height, uy = (y + 0.5) / height;
      for (const Segment& s : segments)
        if (distance_to(s, ux, uy) <= half_stroke) {
          cells[static_cast<std::size_t>(y * w + x)] = 1;
          break;
        }
    }
  return from_bitmap(cells, w, height);
}

std::int64_t material_pixels(const Glyph& glyph) {
  std::int64_t pixels = 0;
  // The + 1 counts the inclusive end: a run from 3 to 5 has 3 pixels.
  for (const models::Run& run : glyph.rows.runs()) pixels += run.end - run.start + 1;
  return pixels;
}

}  // namespace brennholt::bench
