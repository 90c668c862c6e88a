/*
 * Turns DXF entities into flat, transformed copies or gives the reason for refusing them.
 * expand_dxf_inserts counts an ordinary entity against the limits, has check_dxf_entity_2d copy it
 * and appends the copy; for an INSERT it composes the placement with the outer transform and calls
 * itself for each member of the block. check_dxf_entity_2d tests the record's own fields and
 * leaves the geometry to Check2d. The whole recursion shares the list of open blocks and the
 * output. The first refusal ends it, and entities appended before that stay in the output.
 */
#include "exchange/dxf_entity_2d.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "exchange/native_curve.hpp"

namespace brennholt::exchange {
namespace {

constexpr double kFlatZ = 1e-8;
constexpr double kFlatExtrusion = 1e-9;
constexpr std::string_view kNot2dPoint = "Non-finite or 3D coordinates are not supported";
constexpr std::string_view kTilted = "Tilted/reflected OCS is not supported in this 2D lab";

using Refusal = std::unexpected<std::string>;

bool valid_point(const DxfPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::abs(p.z) <= kFlatZ;
}

// An absent tangent passes. The z of a present one need only be finite, since map_vector drops it.
bool finite_vector(const std::optional<DxfPoint>& v) {
  return !v || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}

// The length does not matter: (0, 0, 5) passes like (0, 0, 1). (0, 0, -1), which mirrors the
// plane, is refused, and so is a NaN, because its comparisons are false.
bool valid_extrusion(const DxfPoint& e) {
  return std::abs(e.x) <= kFlatExtrusion && std::abs(e.y) <= kFlatExtrusion && e.z >= -kFlatExtrusion;
}

DxfPoint map_point(const Affine2D& t, const DxfPoint& p) {
  const Vec2 q = t.apply({p.x, p.y});
  return {q.x, q.y, 0};
}

// Directions and offsets take the linear part only; the translation would falsify them.
DxfPoint map_vector(const Affine2D& t, const DxfPoint& v) {
  const Vec2 q = t.apply_linear({v.x, v.y});
  return {q.x, q.y, 0};
}

// An angle in degrees carried through the linear part, in [0, 360).
double map_angle(const Affine2D& t, double degrees) {
  const double radians = degrees * std::numbers::pi / 180.0;
  // Maps the direction instead of adding a rotation, so mirrors come out right too: 30 degrees
  // mirrored in the x axis gives -30 from atan2, then 330.
  const Vec2 direction = t.apply_linear({std::cos(radians), std::sin(radians)});
  double mapped = std::fmod(std::atan2(direction.y, direction.x) * 180.0 / std::numbers::pi, 360.0);
  if (mapped < 0) mapped += 360.0;
  return mapped;
}

// One overload for each geometry type. Each fills a fresh default value, so what it does not copy,
// such as the extrusion, ends at its default and not at the source's nearly flat value.
struct Check2d {
  const Affine2D& t;

  using Result = std::expected<DxfGeometry, std::string>;

  Result operator()(const DxfLine& line) const {
    if (!valid_point(line.start) || !valid_point(line.end)) return Refusal(std::string(kNot2dPoint));
    if (!valid_extrusion(line.extrusion)) return Refusal(std::string(kTilted));
    if (line.thickness != 0) return Refusal("3D thickness");
    DxfLine out;
    out.start = map_point(t, line.start);
    out.end = map_point(t, line.end);
    return out;
  }

  Result operator()(const DxfCircle& circle) const {
    if (!valid_point(circle.center)) return Refusal(std::string(kNot2dPoint));
    if (!valid_extrusion(circle.extrusion)) return Refusal(std::string(kTilted));
    // The negated comparison also refuses a NaN radius, which a test for radius <= 0 would let
    // through.
    if (circle.thickness != 0 || !(circle.radius > 0)) return Refusal("Invalid circle or 3D thickness");
    DxfCircle out;
    out.center = map_point(t, circle.center);
    // One factor for the radius is right only where the transform scales x and y alike;
    // expand_dxf_inserts refuses INSERTs that do not.
    out.radius = circle.radius * t.scale();
    return out;
  }

  Result operator()(const DxfArc& arc) const {
    if (!valid_point(arc.center)) return Refusal(std::string(kNot2dPoint));
    if (!valid_extrusion(arc.extrusion)) return Refusal(std::string(kTilted));
    if (arc.thickness != 0 || !(arc.radius > 0)) return Refusal("Invalid arc or 3D thickness");
    DxfArc out;
    out.center = map_point(t, arc.center);
    out.radius = arc.radius * t.scale();
    out.start_angle = map_angle(t, arc.start_angle);
    out.end_angle = map_angle(t, arc.end_angle);
    // An arc runs counter-clockwise from start to end, and a mirror reverses that. Mirrored in the
    // x axis, 0 to 90 maps to 0 and 270; swapped, it runs from 270 round to 0, the mirrored
    // quarter and not the other three.
    if (t.reflects()) std::swap(out.start_angle, out.end_angle);
    return out;
  }

  Result operator()(const DxfEllipse& ellipse) const {
    if (!valid_point(ellipse.center)) return Refusal(std::string(kNot2dPoint));
    if (!valid_extrusion(ellipse.extrusion)) return Refusal(std::string(kTilted));
    if (!(ellipse.ratio > 0 && ellipse.ratio <= 1)) return Refusal("Invalid ellipse ratio");
    DxfEllipse out;
    out.center = map_point(t, ellipse.center);
    out.major_axis = map_vector(t, ellipse.major_axis);
    out.ratio = ellipse.ratio;
    out.start_param = ellipse.start_param;
    out.end_param = ellipse.end_param;
    // The parameters count from the major axis, which is already mapped, so only a mirror changes
    // them. It reverses their sense: 0 to pi/2 becomes -pi/2 to 0, and the start stays below the
    // end.
    if (t.reflects()) {
      out.start_param = -ellipse.end_param;
      out.end_param = -ellipse.start_param;
    }
    return out;
  }

  Result operator()(const DxfLwPolyline& polyline) const {
    if (!valid_extrusion(polyline.extrusion)) return Refusal(std::string(kTilted));
    if (polyline.constant_width != 0 || polyline.thickness != 0)
      return Refusal("Polyline width/thickness is not supported");
    DxfLwPolyline out;
    out.closed = polyline.closed;
    out.vertices.reserve(polyline.vertices.size());
    for (const DxfVertex& vertex : polyline.vertices) {
      if (vertex.start_width != 0 || vertex.end_width != 0) return Refusal("Polyline width is not supported");
      out.vertices.push_back(mapped_vertex(vertex));
    }
    return out;
  }

  Result operator()(const DxfPolyline& polyline) const {
    if (!valid_extrusion(polyline.extrusion)) return Refusal(std::string(kTilted));
    // The closed bit is left out of the mask: flags 1 pass, flags 9 (closed and 3-D) are refused.
    constexpr std::int32_t k3dOrFitted = 2 | 4 | 8 | 16 | 64;
    if ((polyline.flags & k3dOrFitted) != 0 || polyline.thickness != 0 || polyline.default_start_width != 0 ||
        polyline.default_end_width != 0)
      return Refusal("3D/fitted/wide POLYLINE is not supported");
    DxfPolyline out;
    out.flags = polyline.flags;
    out.vertices.reserve(polyline.vertices.size());
    for (const DxfVertex& vertex : polyline.vertices) {
      if (!valid_point({vertex.x, vertex.y, vertex.z})) return Refusal(std::string(kNot2dPoint));
      if (vertex.start_width != 0 || vertex.end_width != 0) return Refusal("Polyline width is not supported");
      out.vertices.push_back(mapped_vertex(vertex));
    }
    return out;
  }

  Result operator()(const DxfSpline& spline) const {
    if (!valid_extrusion(spline.extrusion)) return Refusal(std::string(kTilted));
    if (!std::all_of(spline.control_points.begin(), spline.control_points.end(), valid_point) ||
        !std::all_of(spline.fit_points.begin(), spline.fit_points.end(), valid_point) ||
        !finite_vector(spline.start_tangent) || !finite_vector(spline.end_tangent))
      return Refusal(std::string(kNot2dPoint));
    // Mapping the control points maps the whole curve, so degree, knots and weights carry over
    // unchanged.
    DxfSpline out;
    out.flags = spline.flags;
    out.degree = spline.degree;
    out.knots = spline.knots;
    out.weights = spline.weights;
    out.control_points.reserve(spline.control_points.size());
    for (const DxfPoint& p : spline.control_points) out.control_points.push_back(map_point(t, p));
    for (const DxfPoint& p : spline.fit_points) out.fit_points.push_back(map_point(t, p));
    if (spline.start_tangent) out.start_tangent = map_vector(t, *spline.start_tangent);
    if (spline.end_tangent) out.end_tangent = map_vector(t, *spline.end_tangent);
    return out;
  }

  // expand_dxf_inserts replaces an INSERT by its block's members before the check, so this answers
  // only a direct call of check_dxf_entity_2d.
  Result operator()(const DxfInsert&) const { return unsupported(); }
  Result operator()(const DxfOtherEntity&) const { return unsupported(); }

  static Result unsupported() { return Refusal("Unsupported DXF entity (no geometry was silently discarded)"); }

  // The size of a bulge survives uniform scaling, but its sign gives the turning sense, which a
  // mirror reverses: 1, a counter-clockwise half circle, becomes -1.
  DxfVertex mapped_vertex(const DxfVertex& vertex) const {
    const Vec2 q = t.apply({vertex.x, vertex.y});
    return {.x = q.x, .y = q.y, .z = 0, .start_width = 0, .end_width = 0,
            .bulge = t.reflects() ? -vertex.bulge : vertex.bulge};
  }
};

// Vertices, control and fit points, knots and weights: what a copy of the entity holds in lists.
std::size_t listed_items(const DxfGeometry& geometry) {
  // A closed polyline is sampled back to its first vertex: one point more than it lists.
  if (const auto* lw = std::get_if<DxfLwPolyline>(&geometry)) return lw->vertices.size() + (lw->closed ? 1 : 0);
  if (const auto* polyline = std::get_if<DxfPolyline>(&geometry))
    return polyline->vertices.size() + (polyline->closed() ? 1 : 0);
  if (const auto* spline = std::get_if<DxfSpline>(&geometry))
    return spline->control_points.size() + spline->fit_points.size() + spline->knots.size() + spline->weights.size();
  // The remaining types hold no lists; only the entity limit bounds them.
  return 0;
}

// Block coordinates pass through base point, scale, rotation, insertion point and outer transform,
// in this order. With base (10, 0), scale 2, rotation 90 and insertion (100, 50), the block point
// (11, 0) becomes (1, 0), (2, 0), (0, 2) and then (100, 52).
Affine2D insert_transform(const DxfInsert& insert, const DxfPoint& base, const Affine2D& outer) {
  Affine2D placed = compose_affine(Affine2D::translation(-base.x, -base.y), Affine2D::scaling(insert.x_scale, insert.y_scale));
  Affine2D rotated = Affine2D::rotation_degrees(insert.rotation);
  rotated.e = insert.insertion.x;
  rotated.f = insert.insertion.y;
  placed = compose_affine(placed, rotated);
  return compose_affine(placed, outer);
}

}  // namespace

std::expected<DxfEntityRecord, std::string> check_dxf_entity_2d(const DxfEntityRecord& entity,
                                                               const Affine2D& transform) {
  if (std::abs(entity.elevation) > kFlatZ || entity.paper_space)
    return Refusal("Paper space/elevated geometry is not supported");
  auto geometry = std::visit(Check2d{transform}, entity.geometry);
  if (!geometry) return Refusal(std::move(geometry.error()));
  // Elevation and paper space keep their defaults here, as the test above admits nothing else
  // beyond the tolerance.
  DxfEntityRecord out;
  out.geometry = std::move(*geometry);
  out.layer = entity.layer;
  out.color = entity.color;
  out.true_color = entity.true_color;
  return out;
}

std::expected<void, std::string> expand_dxf_inserts(const DxfDrawing& drawing, const DxfEntityRecord& entity,
                                                    const Affine2D& transform, std::vector<std::string_view>& blocks,
                                                    ExpandedEntities& out) {
  const auto* insert = std::get_if<DxfInsert>(&entity.geometry);
  if (!insert) {
    if (out.entities.size() >= kMaxExpandedEntities)
      return Refusal("Expanded entity limit: " + std::to_string(kMaxExpandedEntities));
    const std::size_t items = listed_items(entity.geometry);
    // Tested before the copy is made, so an oversized entity costs no memory. The total never
    // exceeds the limit here, so the unsigned subtraction cannot wrap: with 3,999,000 held, 1,000
    // more pass and 1,001 do not.
    if (items > kMaxExpandedItems - out.items)
      return Refusal("Expanded point limit: " + std::to_string(kMaxExpandedItems));
    auto checked = check_dxf_entity_2d(entity, transform);
    if (!checked) return Refusal(std::move(checked.error()));
    out.entities.push_back(std::move(*checked));
    out.items += items;
    return {};
  }
  if (!valid_point(insert->insertion)) return Refusal(std::string(kNot2dPoint));
  if (!valid_extrusion(insert->extrusion)) return Refusal(std::string(kTilted));
  // The list holds only the blocks open on the current path. A block may therefore be inserted
  // many times side by side, but not inside itself, directly or through others.
  if (blocks.size() >= kMaxInsertDepth || std::find(blocks.begin(), blocks.end(), insert->block_name) != blocks.end())
    return Refusal("Recursive/deep INSERT");
  // The scales are compared by size, so 2 and -2, a mirror, pass and 2 and 3 do not. Equal sizes
  // keep circles and arcs circular.
  if (insert->column_count > 1 || insert->row_count > 1 || insert->attribute_count > 0 ||
      std::abs(insert->x_scale) < 1e-10 || std::abs(std::abs(insert->x_scale) - std::abs(insert->y_scale)) > 1e-9)
    return Refusal("Nonuniform/array/attributed INSERT is not supported");
  // Names must match exactly, case included; of several blocks with the same name the first in
  // file order counts.
  const auto block = std::find_if(drawing.blocks.begin(), drawing.blocks.end(),
                                  [&](const DxfBlock& b) { return b.name == insert->block_name; });
  if (block == drawing.blocks.end()) return Refusal("INSERT block not found");
  if ((block->flags & 4) != 0) return Refusal("External blocks are not supported");
  if (!valid_point(block->base_point)) return Refusal(std::string(kNot2dPoint));

  const Affine2D placed = insert_transform(*insert, block->base_point, transform);
  // The list holds a view of the drawing's own string. Each way out below removes it again, so
  // that a sibling INSERT of the same block is not taken for recursion.
  blocks.push_back(block->name);
  for (const DxfEntityRecord& member : block->entities) {
    if (auto expanded = expand_dxf_inserts(drawing, member, placed, blocks, out); !expanded) {
      blocks.pop_back();
      return expanded;
    }
  }
  blocks.pop_back();
  return {};
}

}  // namespace brennholt::exchange
