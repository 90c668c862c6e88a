/*
 * Assembles each SVG in one growing string. A shared routine sets square sheets side by side,
 * walks a grid on each and calls the given shape function, which appends one path element at the
 * cell's position. Positions follow from the indices alone, so repeated calls return the same
 * text.
 */
#include "bench/exchange/svg_inputs.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace brennholt::bench {
namespace {

void number(std::string& out, double value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  // A value too long for the buffer appends nothing, because the range is then empty.
  out.append(buffer, error == std::errc{} ? end : buffer);
}

// An "O"-like letter at (x, y): an outer loop and a counter, each of 14 quadratic curves, as
// font outlines come.
void letter(std::string& out, double x, double y) {
  constexpr int kPieces = 14;
  constexpr double kTurn = 6.283185307179586 / kPieces;
  out += "<path data-brennholt-operation=\"cut\" d=\"";
  for (double scale : {1.0, 0.55}) {
    const double rx = 9 * scale, ry = 13 * scale, cx = x + 10, cy = y + 14;
    // `grow` stretches both radii: 1 gives a point on the ellipse, and the control points use 1 /
    // cos(kTurn / 2), about 1.026, to lie just outside it.
    const auto at = [&](double t, double grow) { return std::pair{cx + grow * rx * std::cos(t), cy + grow * ry * std::sin(t)}; };
    const auto [x0, y0] = at(0, 1);
    out += 'M';
    number(out, x0);
    out += ' ';
    number(out, y0);
    for (int i = 0; i < kPieces; ++i) {
      // The control point where the tangents at both ends meet.
      const auto [qx, qy] = at((i + 0.5) * kTurn, 1 / std::cos(kTurn / 2));
      const auto [px, py] = at((i + 1) * kTurn, 1);
      out += 'Q';
      number(out, qx);
      out += ' ';
      number(out, qy);
      out += ' ';
      number(out, px);
      out += ' ';
      number(out, py);
    }
    out += 'Z';
  }
  out += "\"/>";
}

std::string production(int sheets, int per_sheet, void (*shape)(std::string&, double, double), int columns) {
  const double sheet_w = 1200, sheet_h = 1200;
  std::string out;
  char header[256];
  // The viewBox repeats the size in millimetres, so one path unit is one millimetre.
  std::snprintf(header, sizeof header,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%gmm\" height=\"%gmm\" viewBox=\"0 0 %g %g\">",
                sheets * sheet_w, sheet_h, sheets * sheet_w, sheet_h);
  out += header;
  for (int s = 0; s < sheets; ++s) {
    out += "<g data-brennholt-sheet=\"" + std::to_string(s + 1) + "\"><rect data-brennholt-role=\"sheet-outline\" x=\"" +
           std::to_string(s * sheet_w) + "\" width=\"" + std::to_string(sheet_w) + "\" height=\"" +
           std::to_string(sheet_h) + "\" fill=\"none\" stroke=\"#000\"/><g data-brennholt-role=\"cut-group\">";
    // The row count is rounded up so that a partly filled last row gets its own height: 9,999
    // shapes in 100 columns make 100 rows of 11.9, the last starting at 1183.1.
    for (int i = 0; i < per_sheet; ++i) shape(out, s * sheet_w + 5 + (i % columns) * (sheet_w - 10) / columns,
                                              5 + (i / columns) * (sheet_h - 10) / ((per_sheet + columns - 1) / columns));
    out += "</g></g>";
  }
  out += "</svg>";
  return out;
}

void small_path(std::string& out, double x, double y) {
  out += "<path data-brennholt-operation=\"cut\" d=\"M";
  number(out, x);
  out += ' ';
  number(out, y);
  out += 'Q';
  number(out, x + 1.5);
  out += ' ';
  number(out, y + 2.5);
  out += ' ';
  number(out, x + 3);
  out += ' ';
  number(out, y);
  // Thirteen points run back from x + 3 to x + 0.6, alternating between 0.25 and 0.375 below y, so
  // no three in a row are collinear; Z then returns to the start.
  for (int i = 0; i < 13; ++i) {
    out += 'L';
    number(out, x + 3 - i * 0.2);
    out += ' ';
    number(out, y - 0.25 - (i % 2) * 0.125);
  }
  out += "Z\"/>";
}

}  // namespace

// Cells of 59.5 by 119 leave room around letters 18 wide and 26 high.
std::string production_letters_svg() { return production(10, 200, letter, 20); }

// Ten sheets of 9,999 give 99,990 paths.
std::string production_paths_svg() { return production(10, 9'999, small_path, 100); }

}  // namespace brennholt::bench
