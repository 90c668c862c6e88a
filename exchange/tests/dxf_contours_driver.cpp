// Imports one DXF file as the `dxf_import` command does and prints, as JSON, what the
// checks in Python compare with an independent reader: every contour's analysis polyline and
// the entity types and the preview's cubic segments of its splines, the drawing's bounds and
// counts. With an output
// path it also exports the preview as DXF, as `save_dxf` converts a drawing.
//   brennholt_dxf_contours_driver FILE.dxf [UNITS] [EXPORT.dxf VERSION]

#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "exchange/base64.hpp"
#include "exchange/dxf_export.hpp"
#include "exchange/dxf_import.hpp"
#include "exchange/dxf_reading.hpp"
#include "exchange/preview_segments.hpp"

namespace {

using namespace brennholt::exchange;

nlohmann::json xy(Vec2 p) { return nlohmann::json::array({p.x, p.y}); }

nlohmann::json contour_json(const DxfContour& contour) {
  nlohmann::json points = nlohmann::json::array();
  for (Vec2 p : contour.points) points.push_back(xy(p));
  nlohmann::json cubics = nlohmann::json::array();
  nlohmann::json kinds = nlohmann::json::array();
  for (const DxfEntityRecord& entity : contour.natives) {
    kinds.push_back(dxf_type_name(entity));
    if (!std::holds_alternative<DxfSpline>(entity.geometry)) continue;
    auto segments = convert_entity_for_svg(entity);
    if (!segments) throw std::runtime_error(segments.error());
    for (const PreviewSegment& segment : *segments)
      if (const auto* cubic = std::get_if<CubicSegment>(&segment))
        cubics.push_back({xy(cubic->start), xy(cubic->control1), xy(cubic->control2), xy(cubic->end)});
  }
  return {{"closed", contour.closed}, {"kinds", kinds}, {"points", points}, {"cubics", cubics}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 5) {
    std::cerr << "usage: brennholt_dxf_contours_driver FILE.dxf [UNITS] [EXPORT.dxf VERSION]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string units = argc >= 3 ? argv[2] : "auto";
  nlohmann::json out;
  auto reading = read_dxf_entities(bytes.str(), units);
  auto preview = dxf_to_svg_preview({encode_base64(bytes.str()), units});
  if (!reading || !preview) {
    out["error"] = reading ? preview.error() : reading.error();
    std::cout << out.dump() << '\n';
    return 0;
  }
  out["contours"] = nlohmann::json::array();
  for (const DxfContour& contour : reading->contours) out["contours"].push_back(contour_json(contour));
  out["parts"] = reading->parts.size();
  out["open"] = reading->open_contours.size();
  out["bounds"] = preview->bounds;
  out["warnings"] = preview->warnings;
  if (argc == 5) {
    auto dxf = svg_to_dxf_export(preview->svg, argv[4], "mm");
    if (!dxf) {
      out["exportError"] = dxf.error();
    } else {
      std::ofstream(argv[3], std::ios::binary) << *dxf;
    }
  }
  std::cout << out.dump() << '\n';
  return 0;
}
