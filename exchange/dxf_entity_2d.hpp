#pragma once
// Entities into the XY plane, in millimetres: every entity is checked for 3-D content (a
// non-zero z, elevation, thickness, a tilted extrusion direction, paper space, widths) and
// mapped through an affine transformation; block references are expanded into transformed
// copies of their block's entities. Each refusal is one English text.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/affine2d.hpp"
#include "exchange/dxf_entity.hpp"

namespace brennholt::exchange {

// Entities the expansion may make. Drawing programs that write every curve as short lines put
// thousands of entities into an ordinary sign; the topology audit's 12,000 segments bound the
// work that follows.
inline constexpr std::size_t kMaxExpandedEntities = 12'000;
inline constexpr std::size_t kMaxInsertDepth = 16;
// Vertices (a closed polyline's first once more, where it closes), control and fit points,
// knots and weights the expanded entities may hold together.
// A 16 MB file lists at most 3.2 million (each takes a group of at least five bytes), so only
// copies made by INSERTs reach it: their curves would need more analysis points than an import
// may make, and the copies would take gigabytes before the sampling could say so. Past it:
// "Expanded point limit: 4000000".
inline constexpr std::size_t kMaxExpandedItems = 4'000'000;

// The entities an import works on, in drawing order, and the listed items they hold.
struct ExpandedEntities {
  std::vector<DxfEntityRecord> entities;
  std::size_t items = 0;
};

// The checked copy of `entity` mapped through `transform` (z set to 0), or the refusal.
std::expected<DxfEntityRecord, std::string> check_dxf_entity_2d(const DxfEntityRecord& entity,
                                                               const Affine2D& transform);

// Appends `entity` (an INSERT: its block's entities, recursively) mapped through `transform`
// to `out`. `blocks` holds the names of the blocks being expanded.
std::expected<void, std::string> expand_dxf_inserts(const DxfDrawing& drawing, const DxfEntityRecord& entity,
                                                    const Affine2D& transform, std::vector<std::string_view>& blocks,
                                                    ExpandedEntities& out);

}  // namespace brennholt::exchange
