#pragma once
// The drawing as the DXF reader delivers it: header values, block definitions and entities,
// each entity with the fields the import and the export work on. Lengths are in drawing
// units until the import scales them; angles of ARC are degrees, of ELLIPSE radians.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brennholt::exchange {

struct DxfPoint {
  double x = 0;
  double y = 0;
  double z = 0;
};

inline constexpr DxfPoint kDefaultExtrusion{0, 0, 1};

struct DxfLine {
  DxfPoint start, end;
  double thickness = 0;
  DxfPoint extrusion = kDefaultExtrusion;
};

struct DxfCircle {
  DxfPoint center;
  double radius = 0;
  double thickness = 0;
  DxfPoint extrusion = kDefaultExtrusion;
};

struct DxfArc {
  DxfPoint center;
  double radius = 0;
  double start_angle = 0;  // degrees, counter-clockwise
  double end_angle = 0;
  double thickness = 0;
  DxfPoint extrusion = kDefaultExtrusion;
};

struct DxfEllipse {
  DxfPoint center;
  DxfPoint major_axis{1, 0, 0};  // end point relative to the centre
  double ratio = 1;              // minor / major
  double start_param = 0;        // radians
  double end_param = 6.283185307179586;
  DxfPoint extrusion = kDefaultExtrusion;
};

// A polyline vertex: LWPOLYLINE vertices have z 0; POLYLINE vertices carry their location's z.
struct DxfVertex {
  double x = 0;
  double y = 0;
  double z = 0;
  double start_width = 0;
  double end_width = 0;
  double bulge = 0;
};

struct DxfLwPolyline {
  bool closed = false;
  double constant_width = 0;
  double thickness = 0;
  std::vector<DxfVertex> vertices;
  DxfPoint extrusion = kDefaultExtrusion;
};

struct DxfPolyline {
  std::int32_t flags = 0;  // bit 1 closed; 2 curve-fit, 4 spline-fit, 8 3-D, 16 mesh, 64 polyface
  double thickness = 0;
  double default_start_width = 0;
  double default_end_width = 0;
  std::vector<DxfVertex> vertices;
  DxfPoint extrusion = kDefaultExtrusion;

  bool closed() const { return (flags & 1) != 0; }
};

struct DxfSpline {
  std::int32_t flags = 0;  // bit 1 closed
  std::int32_t degree = 3;
  std::vector<double> knots;
  std::vector<double> weights;  // empty: all 1
  std::vector<DxfPoint> control_points;
  std::vector<DxfPoint> fit_points;
  std::optional<DxfPoint> start_tangent;
  std::optional<DxfPoint> end_tangent;
  DxfPoint extrusion = kDefaultExtrusion;

  bool closed() const { return (flags & 1) != 0; }
};

struct DxfInsert {
  std::string block_name;
  DxfPoint insertion;
  double x_scale = 1;
  double y_scale = 1;
  double rotation = 0;  // degrees
  std::int32_t column_count = 1;
  std::int32_t row_count = 1;
  std::size_t attribute_count = 0;  // ATTRIB records attached to it
  DxfPoint extrusion = kDefaultExtrusion;
};

// Any other entity type, kept by name so that nothing is dropped without a word.
struct DxfOtherEntity {
  std::string type_name;
};

using DxfGeometry =
    std::variant<DxfLine, DxfCircle, DxfArc, DxfEllipse, DxfLwPolyline, DxfPolyline, DxfSpline, DxfInsert, DxfOtherEntity>;

inline constexpr std::int32_t kColorByLayer = 256;

struct DxfEntityRecord {
  DxfGeometry geometry;
  double elevation = 0;
  bool paper_space = false;
  std::string layer = "0";
  std::int32_t color = kColorByLayer;     // ACI index (group 62)
  std::optional<std::uint32_t> true_color;  // 0xRRGGBB (group 420)
};

// The DXF type name of an entity ("LINE", "LWPOLYLINE", …).
const char* dxf_type_name(const DxfEntityRecord& entity);

struct DxfBlock {
  std::string name;
  std::int32_t flags = 0;  // bit 4: external reference
  DxfPoint base_point;
  std::vector<DxfEntityRecord> entities;
};

struct DxfDrawing {
  std::string acadver;           // $ACADVER as written; empty when the header has none
  std::int32_t insunits = 0;     // $INSUNITS; 0 when the header has none
  std::vector<DxfBlock> blocks;  // in file order
  std::vector<DxfEntityRecord> entities;  // the ENTITIES section, in file order
};

}  // namespace brennholt::exchange
