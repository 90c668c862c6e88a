#include "exchange/dxf_reading.hpp"

#include <algorithm>

#include "exchange/contour_joining.hpp"
#include "exchange/contour_topology.hpp"
#include "exchange/detail/dxf_code_pairs.hpp"
#include "exchange/dxf_entity_2d.hpp"
#include "exchange/dxf_reader.hpp"
#include "exchange/dxf_text_checks.hpp"
#include "exchange/dxf_units.hpp"
#include "exchange/dxf_version.hpp"

namespace brennholt::exchange {
namespace {

constexpr double kDegenerateArea = 1e-7;

// Entities that are a single point carry no geometry; the import drops them and says so.
// Drawing programs write them where a path closes: a polyline of its one start vertex after a
// closing curve, or a line of no length back to the start.
bool single_vertex_polyline(const DxfEntityRecord& entity) {
  if (const auto* lw = std::get_if<DxfLwPolyline>(&entity.geometry)) return lw->vertices.size() == 1;
  if (const auto* polyline = std::get_if<DxfPolyline>(&entity.geometry)) return polyline->vertices.size() == 1;
  return false;
}

// A curve that lies wholly within the join gap of its start is a point at the precision drawing
// programs write: it could join nothing, and the curves on either side of it meet without it.
bool single_point(const DxfContour& contour) {
  return std::all_of(contour.points.begin(), contour.points.end(),
                     [&](Vec2 p) { return ends_meet(p, contour.points.front()); });
}

// A curve whose own ends meet is a closed contour, whatever its closed flag says: programs
// write closed splines and polylines without it. One that encloses no area (a line of no
// length, an arc of no sweep) stays open.
void close_where_ends_meet(DxfContour& contour) {
  if (!contour.closed && contour.points.size() >= 3 && ends_meet(contour.points.front(), contour.points.back()) &&
      polyline_area(contour.points) >= kDegenerateArea)
    close_loop(contour);
}

// Where a path's rounded coordinates do not quite return to its start, drawing programs close it
// with a sliver of a piece that doubles back across the seam. Points next to the seam that lie
// within the sampling tolerance of it are below what the analysis resolves: the analysis
// polyline leaves them out (the native curves keep them), keeping at least a triangle.
void fold_seam(std::vector<Vec2>& points) {
  while (points.size() > 4 && distance(points[points.size() - 2], points.front()) < kSamplingTolerance)
    points.erase(points.end() - 2);
  while (points.size() > 4 && distance(points[1], points.front()) < kSamplingTolerance)
    points.erase(points.begin() + 1);
}

std::vector<std::string> reading_warnings(const DxfUnits& units, std::size_t open_count, bool units_declared,
                                          std::int32_t insunits, std::size_t dropped_points) {
  std::vector<std::string> warnings;
  if (!units.confirmed) warnings.emplace_back("File has no supported explicit units. Choose units before nesting.");
  if (open_count > 0)
    warnings.push_back(std::to_string(open_count) + " open contour(s): nesting/export blocked. No automatic closing.");
  if (units_declared && insunits == 0) warnings.emplace_back("Header units are unitless.");
  if (dropped_points > 0)
    warnings.push_back(std::to_string(dropped_points) + " single-point entity(ies) dropped: they carry no geometry.");
  warnings.emplace_back(
      "Analysis curves: adaptive sampling 0.01 mm; original native curves retained for DXF export. Blocks expanded; "
      "source grouping is not a physical-part rule.");
  return warnings;
}

}  // namespace

std::expected<DxfReading, std::string> read_dxf_entities(std::string_view bytes, std::string_view units_choice) {
  if (auto checked = check_dxf_bytes(bytes); !checked) return std::unexpected(checked.error());
  std::string replaced;
  const std::string_view text = detail::as_utf8(bytes, replaced);
  auto summary = check_dxf_text(text);
  if (!summary) return std::unexpected(summary.error());

  auto drawing = read_dxf_drawing(text);
  if (!drawing) return std::unexpected(drawing.error());
  auto units = resolve_dxf_units(units_choice, summary->units_declared, drawing->insunits);
  if (!units) return std::unexpected(units.error());

  ExpandedEntities flat;
  std::vector<std::string_view> blocks;
  const Affine2D unit_scale = Affine2D::scaling(units->mm_per_unit, units->mm_per_unit);
  for (const DxfEntityRecord& entity : drawing->entities)
    if (auto expanded = expand_dxf_inserts(*drawing, entity, unit_scale, blocks, flat); !expanded)
      return std::unexpected(expanded.error());

  DxfReading reading;
  SamplingBudget budget;
  std::size_t dropped_points = 0;
  reading.contours.reserve(flat.entities.size());
  for (const DxfEntityRecord& entity : flat.entities) {
    if (single_vertex_polyline(entity)) {
      ++dropped_points;
      continue;
    }
    auto contour = build_native_curve(entity, &budget);
    if (!contour) return std::unexpected(contour.error());
    if (single_point(*contour)) {
      ++dropped_points;
      continue;
    }
    close_where_ends_meet(*contour);
    reading.contours.push_back(std::move(*contour));
  }
  flat = {};
  if (auto joined = join_open_contours(reading.contours); !joined) return std::unexpected(joined.error());

  std::vector<std::size_t> closed;
  std::vector<const std::vector<Vec2>*> closed_points;
  for (std::size_t i = 0; i < reading.contours.size(); ++i) {
    DxfContour& contour = reading.contours[i];
    if (!contour.closed) {
      reading.open_contours.push_back(i);
      continue;
    }
    fold_seam(contour.points);
    if (polyline_area(contour.points) < kDegenerateArea) return std::unexpected("Degenerate closed contour");
    closed.push_back(i);
    closed_points.push_back(&contour.points);
  }
  if (auto audited = audit_contour_topology(closed_points); !audited) return std::unexpected(audited.error());
  for (std::vector<std::size_t>& members : group_contours_into_parts(closed_points)) {
    for (std::size_t& member : members) member = closed[member];
    reading.parts.push_back({std::move(members)});
  }

  const bool any_point = std::any_of(reading.contours.begin(), reading.contours.end(),
                                     [](const DxfContour& contour) { return !contour.points.empty(); });
  if (!any_point) return std::unexpected("No supported geometry in model space");

  reading.version = dxf_version_name(drawing->acadver);
  reading.units_label = units->label;
  reading.units_confirmed = units->confirmed;
  reading.warnings = reading_warnings(*units, reading.open_contours.size(), summary->units_declared,
                                      drawing->insunits, dropped_points);
  return reading;
}

}  // namespace brennholt::exchange
