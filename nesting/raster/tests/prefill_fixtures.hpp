#pragma once
// PRE-FILL engine parts for the tests, built as the workbench builds them (the part's runs,
// its rasters grown by the gap pad and their enclosed holes from the part masks), a lettering
// sheet of big letters with counters and small parts, and an independent replay of an
// engine reply.

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "records/prefill_answer_records.hpp"
#include "records/prefill_records.hpp"
#include "nesting/raster/part_masks.hpp"
#include "nesting/raster/tests/raster_fixtures.hpp"

namespace brennholt::raster::testing {

namespace engine = models::prefill_engine;
using models::Run;
using models::RunRows;

inline const CancelFlag& running_flag() {
  static const CancelFlag flag{false};
  return flag;
}

inline std::uint64_t pixels_of(const RunRows& rows) {
  std::uint64_t pixels = 0;
  for (const Run& run : rows.runs()) pixels += static_cast<std::uint64_t>(run.end - run.start + 1);
  return pixels;
}

// An engine part of the raster `runs` (w × h) at (x, y), grown by `pad`.
inline engine::Part engine_part(std::uint64_t index, std::int64_t x, std::int64_t y, std::uint64_t w, std::uint64_t h,
                                const RunRows& runs, std::uint64_t pad = 1) {
  auto masks = build_part_masks({w, h, static_cast<std::int32_t>(pad), runs}, running_flag());
  engine::Part part;
  part.index = index;
  part.x = x;
  part.y = y;
  part.w = w;
  part.h = h;
  part.count = pixels_of(runs);
  part.area = static_cast<double>(part.count) * 0.25;  // 0.5 mm pixels
  part.pad = pad;
  part.dw = masks->dw;
  part.dh = masks->dh;
  part.runs = runs;
  part.dilated_runs = masks->dilated_runs;
  part.hole_runs = masks->hole_runs;
  part.hole_pixels = masks->hole_pixels;
  return part;
}

inline engine::Part picture_part(std::uint64_t index, std::int64_t x, std::int64_t y,
                                 const std::vector<std::string>& picture, std::uint64_t pad = 1) {
  return engine_part(index, x, y, picture.at(0).size(), picture.size(), rows_of(picture), pad);
}

// A raster from a test of every pixel centre.
template <class Inside>
RunRows shape_rows(std::uint64_t w, std::uint64_t h, Inside inside) {
  RunRows rows;
  for (std::uint64_t y = 0; y < h; ++y) {
    rows.begin_row();
    std::int64_t start = -1;
    for (std::uint64_t x = 0; x <= w; ++x) {
      const bool on = x < w && inside(static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5);
      if (on && start < 0) start = static_cast<std::int64_t>(x);
      if (!on && start >= 0) {
        Run& run = rows.add_run();
        run.start = static_cast<std::int32_t>(start);
        run.end = static_cast<std::int32_t>(x - 1);
        start = -1;
      }
    }
  }
  return rows;
}

// An elliptic ring w × h with a stroke of `stroke` pixels: a letter O.
inline RunRows ring_rows(std::uint64_t w, std::uint64_t h, double stroke) {
  const double rx = w / 2.0, ry = h / 2.0;
  return shape_rows(w, h, [&](double x, double y) {
    const double dx = (x - rx) / rx, dy = (y - ry) / ry;
    const double ix = (x - rx) / (rx - stroke), iy = (y - ry) / (ry - stroke);
    return dx * dx + dy * dy <= 1 && ix * ix + iy * iy > 1;
  });
}

// A disc of diameter d: a dot.
inline RunRows disc_rows(std::uint64_t d) {
  const double r = d / 2.0;
  return shape_rows(d, d, [&](double x, double y) { return (x - r) * (x - r) + (y - r) * (y - r) <= r * r; });
}

// A letter L of w × h with the given stroke.
inline RunRows ell_rows(std::uint64_t w, std::uint64_t h, double stroke) {
  return shape_rows(w, h, [&](double x, double y) { return x < stroke || y > static_cast<double>(h) - stroke; });
}

// Big rings in a row along the top, then dots and small L's below them.
inline engine::Request lettering_sheet(int hosts, int smalls, bool fast, std::uint32_t seed = 3) {
  engine::Request request;
  request.res_mm = 0.5;
  request.fast_mode = fast;
  for (const double angle : {0.0, 90.0, 180.0, 270.0})
    request.angles.push_back(
        {angle, std::round(std::cos(angle * M_PI / 180)), std::round(std::sin(angle * M_PI / 180))});
  std::mt19937 random(seed);
  std::int64_t x = 0;
  std::uint64_t index = 100;
  for (int i = 0; i < hosts; ++i) {
    const std::uint64_t w = 40 + random() % 40, h = 60 + random() % 40;
    request.parts.push_back(engine_part(index++, x, 0, w, h, ring_rows(w, h, 5 + random() % 4), 2));
    x += static_cast<std::int64_t>(w) + 10;
  }
  std::int64_t sx = 0, sy = 120;
  for (int i = 0; i < smalls; ++i) {
    const bool dot = i % 3 != 0;
    const std::uint64_t w = dot ? 5 + random() % 6 : 8 + random() % 8, h = dot ? w : 10 + random() % 8;
    request.parts.push_back(engine_part(index++, sx, sy, w, h, dot ? disc_rows(w) : ell_rows(w, h, 3), 2));
    sx += static_cast<std::int64_t>(w) + 6;
    if (sx > 600) sx = 0, sy += 30;
  }
  return request;
}

}  // namespace brennholt::raster::testing
