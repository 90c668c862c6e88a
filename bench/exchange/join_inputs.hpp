#pragma once
// Drawings of open pieces for the joining benchmarks: 12,000 pieces that close into loops, in
// path order as a drawing program writes a path, or in any order and direction as programs
// write lines by layer or by creation.

#include <string>
#include <vector>

#include "exchange/native_curve.hpp"

namespace brennholt::bench {

struct Piece {
  exchange::Vec2 a, b;
};

// 3,000 squares of 5 mm as 12,000 lines.
std::vector<Piece> square_lines(bool shuffled);

// One closed `corners`-gon of radius 400 mm as that many two-vertex pieces.
std::vector<Piece> ring_pieces(bool shuffled, int corners = 12'000);

// The pieces of a path listed from its middle outwards, a piece on each side in turn, so that
// the joined chain grows at its end, then at its start, and so on.
std::vector<Piece> alternating_sides(const std::vector<Piece>& path);

// The pieces as the import builds them: open contours of one LINE each.
std::vector<exchange::DxfContour> line_contours(const std::vector<Piece>& pieces);

// The pieces as a DXF file of LINEs, or of open LWPOLYLINEs.
std::string pieces_dxf(const std::vector<Piece>& pieces, bool as_polylines);

// 12,000 parallel lines that never meet, a hatching.
std::string hatching_dxf();

}  // namespace brennholt::bench
