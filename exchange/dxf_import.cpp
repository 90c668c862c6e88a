/*
 * Takes one base64 request through to a finished SVG preview, or to the text of the first refusal.
 * The decoded drawing is read into contours, whose native entities are converted to preview
 * segments twice: once to fold their extreme points into the bounds, once to write path data. The
 * bounds must come first, since they set the SVG's size and the matrix shared by its paths. Within
 * a contour the natives are put in drawing order and chained from a running pen position, with a
 * gap check before each one. A semaphore shared by all calls limits how many imports do this at
 * once.
 */
#include "exchange/dxf_import.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <semaphore>

#include "exchange/base64.hpp"
#include "exchange/drawing_bounds.hpp"
#include "exchange/dxf_reading.hpp"
#include "exchange/dxf_text_checks.hpp"
#include "exchange/preview_segments.hpp"
#include "exchange/svg_number.hpp"

namespace brennholt::exchange {
namespace {

// How far a drawn piece may start from where the last one ended: the join gap, with room for
// the rounding by which a drawn segment's end may differ from the analysis point it was joined at.
constexpr double kPathGap = 2 * kJoinGap;
// 180 / π: `std::atan2` gives radians, while the rotation of an SVG arc is in degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr std::string_view kInk = "#20252d";
// Base64 characters that hold the binary sentinel's bytes.
constexpr std::size_t kSentinelBase64 = (kBinaryDxfSentinel.size() + 2) / 3 * 4;

using Refusal = std::unexpected<std::string>;

std::counting_semaphore<kMaxConcurrentImports> import_slots(kMaxConcurrentImports);

// Holds one import slot for a scope, so each early return gives it back. A copy would release the
// same slot twice and let too many imports run, hence no copying.
struct ImportSlot {
  ImportSlot() { import_slots.acquire(); }
  ~ImportSlot() { import_slots.release(); }
  ImportSlot(const ImportSlot&) = delete;
  ImportSlot& operator=(const ImportSlot&) = delete;
};

// Zero (either sign) as "0", else the plain number.
void append_coordinate(std::string& out, double value) {
  if (value == 0) out += '0';
  else append_plain_number(out, value);
}

void append_point(std::string& out, Vec2 p) {
  append_coordinate(out, p.x);
  out += ' ';
  append_coordinate(out, p.y);
}

// Writes only where the segment ends: an SVG command starts at the current point, so the caller
// must already have drawn up to the segment's start.
void append_segment(std::string& out, const PreviewSegment& segment) {
  if (const auto* line = std::get_if<LineSegment>(&segment)) {
    out += 'L';
    append_point(out, line->end);
  } else if (const auto* cubic = std::get_if<CubicSegment>(&segment)) {
    out += 'C';
    append_point(out, cubic->control1);
    out += ' ';
    append_point(out, cubic->control2);
    out += ' ';
    append_point(out, cubic->end);
  } else {
    const auto& arc = std::get<ArcSegment>(segment);
    // The large-arc flag below is fixed at 0, so no piece may turn more than half a circle. A full
    // circle (2π) becomes 2 pieces, which also keeps its start and end from coinciding; a sweep of
    // 3π/2 gives ceil(1.5) = 2 pieces of 3π/4. A zero sweep still gives one.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(arc.sweep) / std::numbers::pi)));
    const double rotation = std::atan2(arc.u.y, arc.u.x) * kDegreesPerRadian;
    const char* sweep_flag = arc.sweep > 0 ? " 1 " : " 0 ";
    for (int j = 1; j <= pieces; ++j) {
      out += 'A';
      append_coordinate(out, length(arc.u));
      out += ' ';
      append_coordinate(out, length(arc.v));
      out += ' ';
      append_coordinate(out, rotation);
      out += " 0";
      out += sweep_flag;
      // Each end is worked out from the start angle, not from the previous end, so rounding does
      // not build up.
      append_point(out, arc.point(arc.start_angle + j * arc.sweep / pieces));
    }
  }
}

// The natives in the order they are drawn: the contour's path, each native once. Of the two
// pieces that meet at a closed contour's first point, the one listed first is drawn first, as
// when each next piece is the first listed that continues the path. Nothing when the path does
// not pass every native exactly once.
std::optional<std::vector<DxfPathPiece>> drawing_order(const DxfContour& contour) {
  const std::size_t count = contour.natives.size();
  std::vector<DxfPathPiece> order = contour.path;
  if (order.empty())
    for (std::size_t k = 0; k < count; ++k) order.push_back({k, false});
  // The right count, with no index out of range and none repeated, proves that each native is
  // passed once.
  if (order.size() != count) return std::nullopt;
  std::vector<char> passed(count, 0);
  for (const DxfPathPiece& piece : order) {
    if (piece.native >= count || passed[piece.native]) return std::nullopt;
    passed[piece.native] = 1;
  }
  // A closed path of natives 2, 0, 1 ends on 1, which is listed before 2, so it becomes 1, 0, 2
  // with each direction flipped. It still starts at the same point.
  if (contour.closed && count >= 2 && order.back().native < order.front().native) {
    std::reverse(order.begin(), order.end());
    for (DxfPathPiece& piece : order) piece.backwards = !piece.backwards;
  }
  return order;
}

std::expected<DrawingBounds, std::string> preview_bounds(const DxfReading& reading) {
  DrawingBounds bounds;
  for (const DxfContour& contour : reading.contours) {
    for (const DxfEntityRecord& entity : contour.natives) {
      auto segments = convert_entity_for_svg(entity);
      if (!segments) return Refusal(std::move(segments.error()));
      for (const PreviewSegment& segment : *segments)
        for (Vec2 p : segment_extreme_points(segment)) bounds.add(p);
    }
  }
  // Written as negated comparisons so that NaN is refused too. A lone horizontal line has height 0
  // and ends here.
  if (!(bounds.max_x - bounds.min_x > 0) || !(bounds.max_y - bounds.min_y > 0))
    return Refusal("DXF has zero drawing width or height");
  return bounds;
}

// `d` and `transform` go in unescaped, so they may hold only the numbers and command letters the
// callers build.
void append_path_element(std::string& svg, std::size_t id, std::string_view d, std::string_view transform, bool filled) {
  svg += "<path id=\"dxf-";
  svg += std::to_string(id);
  svg += "\" d=\"";
  svg += d;
  svg += "\" transform=\"";
  svg += transform;
  svg += "\" fill-rule=\"evenodd\" fill=\"";
  svg += filled ? kInk : std::string_view("none");
  svg += "\" stroke=\"";
  svg += kInk;
  svg += "\" stroke-width=\"0.1\"/>";
}

std::expected<std::string, std::string> write_preview_svg(const DxfReading& reading, const DrawingBounds& bounds) {
  const double width = bounds.max_x - bounds.min_x;
  const double height = bounds.max_y - bounds.min_y;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  append_plain_number(svg, width);
  svg += "mm\" height=\"";
  append_plain_number(svg, height);
  svg += "mm\" viewBox=\"0 0 ";
  append_plain_number(svg, width);
  svg += ' ';
  append_plain_number(svg, height);
  svg += "\">";
  // Drawing y points up: flip it and move the bounding box to the view box origin.
  std::string transform = "matrix(1 0 0 -1 ";
  // With min_x 10 and max_y 50, the point (10, 50) lands on (0, 0) and (10, 20) on (0, 30).
  append_plain_number(transform, -bounds.min_x);
  transform += ' ';
  append_plain_number(transform, bounds.max_y);
  transform += ')';

  // Counts on through both loops, so parts and open contours never share an id.
  std::size_t id = 0;
  for (const DxfPart& part : reading.parts) {
    std::string d;
    // A part's contours share one path element: the even-odd rule then leaves a contour nested in
    // another as a hole.
    for (std::size_t member : part.members) {
      auto data = write_svg_path_data(reading.contours[member]);
      if (!data) return Refusal(std::move(data.error()));
      d += *data;
    }
    append_path_element(svg, id++, d, transform, true);
  }
  for (std::size_t open : reading.open_contours) {
    auto data = write_svg_path_data(reading.contours[open]);
    if (!data) return Refusal(std::move(data.error()));
    append_path_element(svg, id++, *data, transform, false);
  }
  svg += "</svg>";
  return svg;
}

}  // namespace

std::expected<std::string, std::string> write_svg_path_data(const DxfContour& contour) {
  if (contour.natives.empty()) return Refusal("Empty DXF path");
  std::vector<std::vector<PreviewSegment>> lists;
  lists.reserve(contour.natives.size());
  for (const DxfEntityRecord& entity : contour.natives) {
    auto segments = convert_entity_for_svg(entity);
    if (!segments) return Refusal(std::move(segments.error()));
    lists.push_back(std::move(*segments));
  }
  const std::optional<std::vector<DxfPathPiece>> order = drawing_order(contour);
  if (!order) return Refusal("DXF path continuity mismatch");
  // The pen starts at the first analysis point, which the first native in drawing order must meet
  // within `kPathGap`.
  Vec2 current = contour.points.empty() ? Vec2{} : contour.points.front();
  std::string d = "M";
  append_point(d, current);
  for (const DxfPathPiece& piece : *order) {
    const std::vector<PreviewSegment>& list = lists[piece.native];
    if (list.empty()) return Refusal("DXF path continuity mismatch");
    const Vec2 start = piece.backwards ? segment_end(list.back()) : segment_start(list.front());
    // A gap within the limit gets no line of its own: the next segment simply starts at the pen.
    // The negated comparison refuses NaN as well.
    if (!(distance(start, current) <= kPathGap)) return Refusal("DXF path continuity mismatch");
    if (piece.backwards) {
      for (auto segment = list.rbegin(); segment != list.rend(); ++segment) {
        const PreviewSegment back = reversed(*segment);
        append_segment(d, back);
        current = segment_end(back);
      }
    } else {
      for (const PreviewSegment& segment : list) {
        append_segment(d, segment);
        current = segment_end(segment);
      }
    }
  }
  if (contour.closed) d += 'Z';
  return d;
}

std::expected<models::DxfImportResult, std::string> dxf_to_svg_preview(const models::ImportRequest& request) {
  if (request.bytes_base64.size() > kMaxImportBase64) return Refusal("DXF input exceeds 16 MB");
  // A file over the size limit is refused from its length and its first bytes, before its
  // whole text is decoded: decoding it would only cost memory.
  if (const std::size_t size = decoded_base64_size(request.bytes_base64); size > kMaxDxfFileBytes) {
    // The prefix length is a multiple of four, so it cuts no base64 group. `error()` below is read
    // untested: `check_dxf_bytes` has to refuse each size over the limit.
    const auto start = decode_base64_strict(std::string_view(request.bytes_base64).substr(0, kSentinelBase64));
    if (!start) return Refusal("Invalid DXF bytes");
    return Refusal(std::move(check_dxf_bytes(*start, size).error()));
  }
  // Taken after the cheap size refusals, so those never wait for a slot, and held until the SVG is
  // written.
  const ImportSlot slot;
  std::optional<std::string> bytes = decode_base64_strict(request.bytes_base64);
  if (!bytes) return Refusal("Invalid DXF bytes");
  auto reading = read_dxf_entities(*bytes, request.units);
  // Frees the decoded file before the bounds and the SVG are built.
  bytes.reset();
  if (!reading) return Refusal(std::move(reading.error()));
  auto bounds = preview_bounds(*reading);
  if (!bounds) return Refusal(std::move(bounds.error()));
  auto svg = write_preview_svg(*reading, *bounds);
  if (!svg) return Refusal(std::move(svg.error()));

  models::DxfImportResult result;
  result.svg = std::move(*svg);
  result.units_confirmed = reading->units_confirmed;
  result.units_label = reading->units_label;
  // In the drawing's own coordinates with y up, not those of the view box, which starts at 0.
  result.bounds = {bounds->min_x, bounds->min_y, bounds->max_x, bounds->max_y};
  result.version = reading->version;
  result.contours = reading->contours.size();
  result.parts = reading->parts.size();
  result.open_contours = reading->open_contours.size();
  result.warnings = std::move(reading->warnings);
  return result;
}

}  // namespace brennholt::exchange
