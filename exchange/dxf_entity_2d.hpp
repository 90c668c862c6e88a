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

inline constexpr std::size_t kMaxExpandedEntities = 2048;
inline constexpr std::size_t kMaxInsertDepth = 16;

// The checked copy of `entity` mapped through `transform` (z set to 0), or the refusal.
std::expected<DxfEntityRecord, std::string> check_dxf_entity_2d(const DxfEntityRecord& entity,
                                                               const Affine2D& transform);

// Appends `entity` (an INSERT: its block's entities, recursively) mapped through `transform`
// to `out`. `blocks` holds the names of the blocks being expanded.
std::expected<void, std::string> expand_dxf_inserts(const DxfDrawing& drawing, const DxfEntityRecord& entity,
                                                    const Affine2D& transform, std::vector<std::string_view>& blocks,
                                                    std::vector<DxfEntityRecord>& out);

}  // namespace brennholt::exchange
