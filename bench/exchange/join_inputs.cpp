/*
 * Builds the joining inputs by arithmetic alone and turns them into import contours or DXF text.
 * The square and ring builders emit pieces in path order and pass them through one shared shuffle
 * on request, while another function reorders a finished path from its middle. The DXF writers
 * concatenate entity text and wrap it in a common header and footer.
 */
#include "bench/exchange/join_inputs.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "exchange/svg_number.hpp"

namespace brennholt::bench {
namespace {

using exchange::Vec2;

std::vector<Piece> in_any_order(std::vector<Piece> pieces) {
  // The constant seed, set anew on each call, gives equal lists the same order and directions on
  // every run with one standard library.
  std::mt19937 random(90);
  for (Piece& piece : pieces)
    if (random() % 2) std::swap(piece.a, piece.b);
  std::shuffle(pieces.begin(), pieces.end(), random);
  return pieces;
}

std::string number(double value) { return exchange::plain_number(value); }

// Places `entities` directly before the closing ENDSEC, so the text must consist of whole code and
// value lines and end with a newline.
std::string dxf_file(const std::string& entities) {
  return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n" +
         entities + "0\nENDSEC\n0\nEOF\n";
}

std::string line(Vec2 a, Vec2 b) {
  return "0\nLINE\n8\n0\n10\n" + number(a.x) + "\n20\n" + number(a.y) + "\n11\n" + number(b.x) + "\n21\n" +
         number(b.y) + "\n";
}

std::string open_polyline(Vec2 a, Vec2 b) {
  // Group 90 announces two vertices and must match the two pairs written below; flag 70 at 0
  // leaves the polyline open.
  return "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n" + number(a.x) + "\n20\n" + number(a.y) + "\n10\n" + number(b.x) +
         "\n20\n" + number(b.y) + "\n";
}

}  // namespace

std::vector<Piece> square_lines(bool shuffled) {
  std::vector<Piece> pieces;
  for (int n = 0; n < 3'000; ++n) {
    // Integer division gives the row: n = 61 lands at (10, 10). A side of 5 on a pitch of 10 keeps
    // neighbouring squares apart.
    const double x = (n % 60) * 10.0, y = (n / 60) * 10.0;
    const Vec2 corners[] = {{x, y}, {x + 5, y}, {x + 5, y + 5}, {x, y + 5}};
    for (int k = 0; k < 4; ++k) pieces.push_back({corners[k], corners[(k + 1) % 4]});
  }
  return shuffled ? in_any_order(std::move(pieces)) : pieces;
}

std::vector<Piece> ring_pieces(bool shuffled, int corners) {
  const auto corner = [corners](int k) {
    // The remainder makes the last end point use angle 0 again, so it equals the first start
    // exactly instead of differing by rounding of the sine.
    const double angle = 2 * std::numbers::pi * (k % corners) / corners;
    return Vec2{400 * std::cos(angle), 400 * std::sin(angle)};
  };
  std::vector<Piece> pieces;
  for (int k = 0; k < corners; ++k) pieces.push_back({corner(k), corner(k + 1)});
  return shuffled ? in_any_order(std::move(pieces)) : pieces;
}

std::vector<Piece> alternating_sides(const std::vector<Piece>& path) {
  const std::size_t n = path.size();
  std::vector<Piece> pieces;
  pieces.reserve(n);
  const std::size_t middle = n / 2;
  if (n > 0) pieces.push_back(path[middle]);
  for (std::size_t step = 1; pieces.size() < n; ++step) {
    if (middle + step < n) pieces.push_back(path[middle + step]);
    // The test keeps the unsigned subtraction from wrapping. Four pieces come out as 2, 3, 1, 0
    // and five as 2, 3, 1, 4, 0.
    if (step <= middle) pieces.push_back(path[middle - step]);
  }
  return pieces;
}

std::vector<exchange::DxfContour> line_contours(const std::vector<Piece>& pieces) {
  std::vector<exchange::DxfContour> contours;
  contours.reserve(pieces.size());
  for (const auto& [a, b] : pieces) {
    exchange::DxfEntityRecord entity;
    entity.geometry = exchange::DxfLine{{a.x, a.y, 0}, {b.x, b.y, 0}};
    contours.push_back({{a, b}, {std::move(entity)}, false});
  }
  return contours;
}

std::string pieces_dxf(const std::vector<Piece>& pieces, bool as_polylines) {
  std::string entities;
  for (const auto& [a, b] : pieces) entities += as_polylines ? open_polyline(a, b) : line(a, b);
  return dxf_file(entities);
}

std::string hatching_dxf() {
  std::string entities;
  for (int k = 0; k < 12'000; ++k) entities += line({k * 0.5, 0}, {k * 0.5 + 3, 40});
  return dxf_file(entities);
}

}  // namespace brennholt::bench
