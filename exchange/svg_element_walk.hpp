#pragma once
// The walk of the production SVG for the DXF export: every drawable element becomes DXF
// entities on a layer named by its sheet and operation (S001_CUT, S012_GROOVE …), coloured by
// its stroke; hidden elements and definitions are skipped; anything that DXF cannot keep
// exactly (clips, masks, filters, images, text, nested viewports) is refused by name.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "exchange/affine2d.hpp"
#include "exchange/dxf_entity.hpp"

namespace brennholt::exchange {

inline constexpr int kMaxSvgDepth = 128;
inline constexpr std::size_t kMaxExportEntities = 100'000;

// Appends the entities of `element` and its subtree; `parent` and `parent_layer` are those
// of its parent (the root: the root transformation and "S001_CUT").
std::expected<void, std::string> convert_svg_elements(const pugi::xml_node& element, const Affine2D& parent,
                                                      const std::string& parent_layer,
                                                      std::vector<DxfEntityRecord>& out, int depth);

// An element's or attribute's name without its namespace prefix.
std::string_view svg_local_name(std::string_view name);
// The value of the attribute whose local name is `name`.
std::optional<std::string_view> svg_attribute(const pugi::xml_node& element, std::string_view name);

// The DXF colour index nearest to the colour (ties: the lower index) from the palette 1 to 9.
int nearest_palette_index(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace brennholt::exchange
