#pragma once
// One strip-packing solution as an SVG drawing: the container, one definition per item type
// placed by `use` references, quality zones, the internal (collision) outlines, collision
// marks, and a caption with height, width and density that the desktop program reads back
// together with every reference's item id and transform.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tivver/geometry/rect.hpp"
#include "tivver/io/svg/svg_document.hpp"
#include "tivver/layout/layout.hpp"
#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/sp_problem.hpp"

namespace tivver::svg {

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const Colour&, const Colour&) = default;
};

// "#" and two upper-case hexadecimal digits per channel: #7A7A7A.
std::string colour_text(Colour colour);

inline constexpr Colour kQualityZoneGrey{0x63, 0x63, 0x63};

struct SvgDrawOptions {
  float stroke_width_multiplier = 2.5f;
  float quality_zone_stroke_opacity = 0.9f;
  // Indexed by quality 0 to 9; also tints items that ask for a minimum quality.
  std::array<Colour, 10> quality_zone_colours{
      kQualityZoneGrey, kQualityZoneGrey, kQualityZoneGrey, kQualityZoneGrey, kQualityZoneGrey,
      kQualityZoneGrey, kQualityZoneGrey, kQualityZoneGrey, kQualityZoneGrey, kQualityZoneGrey};
  Colour container_fill{0xD3, 0xD3, 0xD3};
  Colour item_fill{0x7A, 0x7A, 0x7A};
  Colour collision_colour{0xD0, 0x00, 0x00};
};

inline constexpr SvgDrawOptions kDefaultSvgDrawOptions{};

struct LayoutDrawing {
  SvgElement group;     // the drawing's main group
  geometry::Rect frame;  // the container's box grown by a hundredth of its height
};

LayoutDrawing layout_to_svg(const layout::Layout& layout, const layout::SPInstance& instance,
                            const SvgDrawOptions& options, std::string_view title);

// The whole document: the layout rebuilt from the solution, drawn, inside the root element
// whose view box is the frame scaled by 1.1 about its centre.
SvgElement svg_document_frame(const layout::SPSolution& solution,
                              const layout::SPInstance& instance, const SvgDrawOptions& options,
                              std::string_view title);

}  // namespace tivver::svg
