/*
 * Converts an SVG text to a DXF text. The root's width, height and view box give the transform
 * from user units to millimetres, convert_svg_elements turns the elements into entities with it,
 * and these go to write_dxf_document together with their bounds. Each step needs the result of the
 * one before, and the first refusal is returned in place of any output.
 */
#include "exchange/dxf_export.hpp"

#include <cmath>

#include <pugixml.hpp>

#include "exchange/dxf_writer.hpp"
#include "exchange/native_curve.hpp"
#include "exchange/svg_element_walk.hpp"
#include "exchange/svg_values.hpp"

namespace brennholt::exchange {
namespace {

using Refusal = std::unexpected<std::string>;
constexpr double kMmPerPixel = 25.4 / 96;

// The document, or the XML reader's reason. A DOCTYPE is parsed so that it can be refused:
// left unparsed it would be skipped without a word.
std::expected<void, std::string> parse_svg_document(pugi::xml_document& document, std::string_view content) {
  const unsigned options = pugi::parse_default | pugi::parse_doctype;
  const pugi::xml_parse_result parsed = document.load_buffer(content.data(), content.size(), options, pugi::encoding_utf8);
  if (!parsed) return Refusal("SVG XML: " + std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset));
  for (const pugi::xml_node& node : document.children())
    if (node.type() == pugi::node_doctype) return Refusal("SVG XML: document type declarations are not allowed");
  return {};
}

}  // namespace

std::expected<double, std::string> svg_physical_length(const char* text) {
  if (!text) return Refusal("SVG physical size missing");
  auto length = parse_svg_length(text);
  if (!length) return Refusal(std::move(length.error()));
  const std::string& unit = length->unit;
  // These depend on a font or on the surrounding viewport, so they have no fixed size in
  // millimetres.
  if (unit == "em" || unit == "ex" || unit == "%") return Refusal("SVG physical units required");
  // Stays in force when no unit below matches, as for a bare number: "96" gives 25.4 mm, the same
  // as "72pt" or "1in".
  double per_unit = kMmPerPixel;
  if (unit == "in") per_unit = 25.4;
  else if (unit == "cm") per_unit = 10;
  else if (unit == "mm") per_unit = 1;
  else if (unit == "pt") per_unit = 25.4 / 72;
  else if (unit == "pc") per_unit = 25.4 / 6;
  return length->value * per_unit;
}

std::expected<std::string, std::string> svg_to_dxf_export(std::string_view content, std::string_view version,
                                                          std::string_view units) {
  if (content.size() > kMaxExportSvgBytes) return Refusal("SVG output exceeds 32 MB");
  pugi::xml_document document;
  if (auto parsed = parse_svg_document(document, content); !parsed) return Refusal(std::move(parsed.error()));
  const pugi::xml_node root = document.document_element();
  if (!root || svg_local_name(root.name()) != "svg") return Refusal("Expected SVG root");

  // A missing attribute gives null: svg_physical_length refuses it, while the view box and the
  // aspect ratio are optional.
  const auto root_attribute = [&](std::string_view name) -> const char* {
    auto value = svg_attribute(root, name);
    return value ? value->data() : nullptr;
  };
  auto w = svg_physical_length(root_attribute("width"));
  if (!w) return Refusal(std::move(w.error()));
  auto h = svg_physical_length(root_attribute("height"));
  if (!h) return Refusal(std::move(h.error()));
  // Without a view box a user unit is one pixel: a width of 25.4 mm spans 96 units.
  double min_x = 0, min_y = 0, vb_w = *w / kMmPerPixel, vb_h = *h / kMmPerPixel;
  if (const char* view_box = root_attribute("viewBox")) {
    auto numbers = parse_svg_number_list(view_box);
    if (!numbers) return Refusal(std::move(numbers.error()));
    if (numbers->size() != 4) return Refusal("Invalid SVG output size");
    min_x = (*numbers)[0], min_y = (*numbers)[1], vb_w = (*numbers)[2], vb_h = (*numbers)[3];
  }
  // The negated comparisons refuse NaN as well as zero and negative sizes, before the divisions
  // below.
  if (!(vb_w > 0) || !(vb_h > 0) || !(*w > 0) || !(*h > 0)) return Refusal("Invalid SVG output size");
  const double sx = *w / vb_w;
  const double sy = *h / vb_h;
  const char* aspect = root_attribute("preserveAspectRatio");
  // 100 by 50 mm with a view box of 200 by 100 gives 0.5 on both axes and passes. A view box of
  // 200 by 200 gives 0.5 and 0.25, and is accepted only with "none", which asks for the
  // stretching.
  if (!(aspect && std::string_view(aspect) == "none") && !(std::abs(sx / sy - 1) <= 1e-9))
    return Refusal("DXF output requires a resolved SVG viewport aspect ratio");

  // User units to millimetres, y up, the view box's lower-left corner at the origin.
  const Affine2D root_transform{sx, 0, 0, -sy, -min_x * sx, *h + min_y * sy};
  ExportDrawing drawing;
  if (auto walked = convert_svg_elements(root, root_transform, "S001_CUT", drawing.entities, 0); !walked)
    return Refusal(std::move(walked.error()));
  // Without entities the bounds would keep their infinite start values.
  if (drawing.entities.empty()) return Refusal("No DXF geometry to export");
  for (const DxfEntityRecord& entity : drawing.entities) {
    // The bounds come from points along the built curve, because the centre and angles of an arc
    // do not show directly how far it reaches. An entity whose curve cannot be built stops the
    // export.
    auto contour = build_native_curve(entity);
    if (!contour) return Refusal(std::move(contour.error()));
    for (Vec2 p : contour->points) drawing.bounds.add(p);
  }
  const PlacedDrawing placed{&drawing, Affine2D::identity()};
  return write_dxf_document({&placed, 1}, version, units);
}

}  // namespace brennholt::exchange
