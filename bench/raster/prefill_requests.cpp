/*
 * Builds a repeatable PRE-FILL request by laying glyphs out in rows on a pixel grid. Each glyph, a
 * letter or a dot, passes through the placing lambda, which picks its position, and then through
 * the part builder, which derives masks and pixel counts. Hosts are placed first, so they take the
 * lowest part indices. A failed mask build throws and ends the whole request.
 */
#include "bench/raster/prefill_requests.hpp"

#include <cmath>
#include <random>
#include <stdexcept>

#include "bench/raster/letters.hpp"
#include "nesting/raster/part_masks.hpp"

namespace brennholt::bench {
namespace {

constexpr double kResMm = 0.5;
constexpr std::uint64_t kPadPx = 4;               // 2 mm
constexpr int kCounterLetters[] = {0, 1, 11, 6};  // A, B, D, O

const raster::CancelFlag kRunning{false};

models::prefill_engine::Part part_of(std::uint64_t index, std::int64_t x, std::int64_t y, const Glyph& glyph) {
  const auto w = static_cast<std::uint64_t>(glyph.w), h = static_cast<std::uint64_t>(glyph.h);
  auto masks = raster::build_part_masks({w, h, static_cast<std::int32_t>(kPadPx), glyph.rows}, kRunning);
  if (!masks) throw std::runtime_error(masks.error());
  models::prefill_engine::Part part;
  part.index = index;
  part.x = x;
  part.y = y;
  part.w = w;
  part.h = h;
  part.count = static_cast<std::uint64_t>(material_pixels(glyph));
  // Pixel count to square millimetres: 400 pixels at 0.5 mm give 100.
  part.area = static_cast<double>(part.count) * kResMm * kResMm;
  part.pad = kPadPx;
  part.dw = masks->dw;
  part.dh = masks->dh;
  part.runs = glyph.rows;
  part.dilated_runs = std::move(masks->dilated_runs);
  part.hole_runs = std::move(masks->hole_runs);
  part.hole_pixels = masks->hole_pixels;
  return part;
}

Glyph dot(std::int32_t d) {
  Glyph glyph{d, d, {}};
  const double r = d / 2.0;
  for (std::int32_t y = 0; y < d; ++y) {
    glyph.rows.begin_row();
    const double dy = y + 0.5 - r;
    const double half = std::sqrt(std::max(0.0, r * r - dy * dy));
    // A pixel belongs to the dot when its centre lies inside the circle. For d = 6 and y = 0, half
    // is about 1.66, so the run is 1 to 4.
    const auto start = static_cast<std::int32_t>(std::ceil(r - half - 0.5)),
               end = static_cast<std::int32_t>(std::floor(r + half - 0.5));
    if (end >= start) {
      models::Run& run = glyph.rows.add_run();
      run.start = std::max(start, 0);
      run.end = std::min(end, d - 1);
    }
  }
  return glyph;
}

}  // namespace

models::prefill_engine::Request lettering_prefill_request(int parts, int hosts, bool fast_mode) {
  models::prefill_engine::Request request;
  request.res_mm = kResMm;
  request.fast_mode = fast_mode;
  // Degrees, cosine and sine, written as whole numbers so that quarter turns carry no rounding
  // error.
  request.angles = {{0, 1, 0}, {90, 0, 1}, {180, -1, 0}, {270, 0, -1}};
  std::mt19937 random(2024);
  std::int64_t x = 0, y = 0, row_height = 0;
  auto place = [&](const Glyph& glyph) {
    // A glyph that would pass x = 8000 opens a new row, 20 pixels below the tallest glyph of the
    // last one.
    if (x + glyph.w > 8000) {
      x = 0;
      y += row_height + 20;
      row_height = 0;
    }
    request.parts.push_back(part_of(static_cast<std::uint64_t>(request.parts.size()), x, y, glyph));
    x += glyph.w + 20;
    row_height = std::max<std::int64_t>(row_height, glyph.h);
  };
  // Dividing by the resolution turns millimetres into pixels: 100 to 160 mm become 200 to 320.
  for (int i = 0; i < hosts; ++i)
    place(letter(kCounterLetters[i % 4], static_cast<std::int32_t>((100 + random() % 61) / kResMm)));
  for (int i = hosts; i < parts; ++i) {
    if (i % 2 == 0)
      place(dot(static_cast<std::int32_t>((3 + random() % 6) / kResMm)));
    else
      place(letter(static_cast<int>(random() % 12), static_cast<std::int32_t>((10 + random() % 16) / kResMm)));
  }
  return request;
}

}  // namespace brennholt::bench
