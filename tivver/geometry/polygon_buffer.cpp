#include "tivver/geometry/polygon_buffer.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include <polyclipping/clipper.hpp>

#include "tivver/geometry/detail/direct_offset.hpp"

namespace tivver::geometry {

namespace {

// Clipper offsets on an integer grid. The ring is scaled by a power of two so that its
// largest coordinate (and the distance) stays below 2^32: a grid 256 times finer than single
// precision at that size.
constexpr int kGridBits = 32;
// From this many vertices a ring is first offset without the union (detail/direct_offset.hpp);
// smaller rings, and larger ones whose corners need the union, go to Clipper.
constexpr std::size_t kDirectOffsetFrom = 2048;
// kSharpMiterLimit: a miter reaches at most this many distances out before Clipper squares
// the corner: only corners sharper than about 2e-8 radians are cut, and 2^32 x (1 + 1e8)
// stays below Clipper's coordinate range of 2^62.

void collect_outer_rings(const ClipperLib::PolyNode& node, double scale,
                         std::vector<std::vector<DPoint>>& rings) {
  for (const ClipperLib::PolyNode* child : node.Childs) {
    if (!child->IsHole()) {
      std::vector<DPoint> ring;
      ring.reserve(child->Contour.size());
      for (const ClipperLib::IntPoint& p : child->Contour) {
        ring.push_back({static_cast<double>(p.X) / scale, static_cast<double>(p.Y) / scale});
      }
      rings.push_back(std::move(ring));
    }
    collect_outer_rings(*child, scale, rings);
  }
}

}  // namespace

std::expected<std::vector<std::vector<DPoint>>, std::string> buffer_polygon(std::span<const DPoint> ring,
                                                                          double distance) {
  if (!std::isfinite(distance)) return std::unexpected(std::string("Offset distance is not finite"));
  double largest = std::fabs(distance);
  for (const DPoint& p : ring) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      return std::unexpected(std::string("Offset of a polygon with a non-finite coordinate"));
    }
    largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
  }
  if (largest == 0.0) return std::vector<std::vector<DPoint>>{};
  const double scale = std::ldexp(1.0, kGridBits - 1 - std::ilogb(largest));

  if (ring.size() >= kDirectOffsetFrom) {
    std::span<const DPoint> open = ring;
    if (ring.front() == ring.back()) open = open.first(open.size() - 1);
    if (auto direct = detail::direct_offset_ring(open, distance, scale)) {
      return std::vector<std::vector<DPoint>>{std::move(*direct)};
    }
  }

  ClipperLib::Path path;
  path.reserve(ring.size());
  for (const DPoint& p : ring) {
    path.push_back({static_cast<ClipperLib::cInt>(std::llround(p.x * scale)),
                    static_cast<ClipperLib::cInt>(std::llround(p.y * scale))});
  }

  ClipperLib::PolyTree tree;
  try {
    ClipperLib::ClipperOffset offset(kSharpMiterLimit);
    offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    offset.Execute(tree, distance * scale);
  } catch (const std::exception& failure) {
    return std::unexpected("Offset failed: " + std::string(failure.what()));
  }

  std::vector<std::vector<DPoint>> rings;
  collect_outer_rings(tree, scale, rings);
  return rings;
}

}  // namespace tivver::geometry
