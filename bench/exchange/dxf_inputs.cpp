/*
 * Builds whole DXF texts in memory from code and value pairs, one entity after another. Each
 * generator fills a DxfText with entities and lets `file` wrap them in the header and sections;
 * those that insert copies fill a second DxfText with a block and pass its text along. The
 * coordinates come from loop indices and constants, so each run gives the same drawing.
 */
#include "bench/exchange/dxf_inputs.hpp"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace brennholt::bench {
namespace {

class DxfText {
 public:
  DxfText& pair(int code, std::string_view value) {
    text_ += std::to_string(code);
    text_ += '\n';
    text_ += value;
    text_ += '\n';
    return *this;
  }
  DxfText& number(int code, double value, int decimals = 6) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return pair(code, std::string_view(buffer, error == std::errc{} ? end : buffer));
  }
  DxfText& line(double x1, double y1, double x2, double y2) {
    return pair(0, "LINE").pair(8, "0").number(10, x1).number(20, y1).number(11, x2).number(21, y2);
  }
  DxfText& lwpolyline(std::initializer_list<std::pair<double, double>> points, bool closed) {
    pair(0, "LWPOLYLINE").pair(8, "0").pair(90, std::to_string(points.size())).pair(70, closed ? "1" : "0");
    for (auto [x, y] : points) number(10, x).number(20, y);
    return *this;
  }
  std::string& text() { return text_; }

  // `blocks` goes in raw between the section's own pairs, so it must consist of whole pairs, each
  // ending in a line feed; `text` of another DxfText has that form.
  std::string file(const std::string& blocks = "") {
    std::string out = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n";
    out += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    out += text_;
    out += "0\nENDSEC\n0\nEOF\n";
    return out;
  }

 private:
  std::string text_;
};

}  // namespace

std::string letter_outlines_dxf() {
  DxfText dxf;
  for (int i = 0; i < 2000; ++i) {
    // Fifty to a row: i = 1999 lands at x = 49 * 40 = 1960 and y = 39 * 60 = 2340.
    const double x = (i % 50) * 40.0;
    const double y = (i / 50) * 60.0;
    if (i % 40 == 39) {
      dxf.lwpolyline({{x, y}, {x + 30, y}, {x + 30, y + 50}, {x, y + 50}}, true);
    } else {
      dxf.lwpolyline({{x, y}, {x + 28, y}, {x + 28, y + 8}, {x + 9, y + 8}, {x + 9, y + 48}, {x, y + 48}}, true);
    }
  }
  return dxf.file();
}

std::string open_polylines_dxf() {
  DxfText dxf;
  for (int i = 0; i < 2000; ++i) {
    // `polyline` is `dxf` itself, so the vertices follow straight after these pairs; the stated
    // 300 must match the loop below.
    DxfText& polyline = dxf.pair(0, "LWPOLYLINE").pair(8, "0").pair(90, "300").pair(70, "0");
    for (int v = 0; v < 300; ++v)
      polyline.number(10, 1000.0 + v * 3.3, 4).number(20, 1000.0 + i * 7.7 + 2 * std::sin(v * 0.3), 4);
  }
  return dxf.file();
}

std::string block_circles_dxf() {
  DxfText block;
  block.pair(0, "BLOCK").pair(2, "HUGE").pair(70, "0").number(10, 0).number(20, 0).number(30, 0);
  block.pair(0, "CIRCLE").number(10, 0).number(20, 0).number(30, 0).number(40, 5'000'000);
  block.pair(0, "ENDBLK");
  DxfText dxf;
  for (int i = 0; i < 12'000; ++i) dxf.pair(0, "INSERT").pair(2, "HUGE").number(10, 0).number(20, 0).number(30, 0);
  return dxf.file(block.text());
}

std::string lettering_lines_dxf(bool one_more) {
  DxfText dxf;
  // A closed outline of `count` lines around (cx, cy): an oval, bulged on one side like a letter.
  const auto outline = [&dxf](double cx, double cy, double rx, double ry, int count) {
    const auto at = [&](int k) {
      const double t = 2 * std::numbers::pi * k / count;
      return std::pair{cx + rx * std::cos(t) * (1 + 0.15 * std::sin(t)), cy + ry * std::sin(t)};
    };
    for (int k = 0; k < count; ++k) {
      const auto [x1, y1] = at(k);
      // The modulo takes the last line back to point 0, so the ring closes on exactly the
      // coordinates it started from.
      const auto [x2, y2] = at((k + 1) % count);
      dxf.line(x1, y1, x2, y2);
    }
  };
  for (int letter = 0; letter < 60; ++letter) {
    const double cx = (letter % 15) * 70.0, cy = (letter / 15) * 110.0;
    outline(cx, cy, 28, 48, 120);
    outline(cx, cy, 12, 26, 80);
  }
  // Lies left of the first letter, which reaches to about x = -28, so it touches no outline.
  if (one_more) dxf.line(-100, 0, -90, 0);
  return dxf.file();
}

std::string block_spline_copies_dxf() {
  constexpr int kControlPoints = 100'000;
  DxfText block;
  block.pair(0, "BLOCK").pair(2, "LONG").pair(70, "0").number(10, 0).number(20, 0).number(30, 0);
  block.pair(0, "SPLINE").pair(70, "8").pair(71, "1").pair(72, std::to_string(kControlPoints + 2));
  block.pair(73, std::to_string(kControlPoints));
  // A spline of degree 1 needs 100,000 + 1 + 1 = 100,002 knots: a leading 0, then 0 to 99,999,
  // then 99,999 again.
  block.number(40, 0, 0);
  for (int i = 0; i < kControlPoints; ++i) block.number(40, i, 0);
  block.number(40, kControlPoints - 1, 0);
  for (int i = 0; i < kControlPoints; ++i) block.number(10, i * 0.01, 2).number(20, (i % 2) * 0.01, 2).number(30, 0, 0);
  block.pair(0, "ENDBLK");
  DxfText dxf;
  for (int i = 0; i < 12'000; ++i) dxf.pair(0, "INSERT").pair(2, "LONG").number(10, 0).number(20, i * 2.0).number(30, 0);
  return dxf.file(block.text());
}

}  // namespace brennholt::bench
