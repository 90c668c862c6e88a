#include "exchange/dxf_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "exchange/detail/dxf_code_pairs.hpp"
#include "exchange/detail/dxf_document.hpp"
#include "exchange/dxf_entity_2d.hpp"
#include "exchange/dxf_reader.hpp"

namespace brennholt::exchange {
namespace {

using Refusal = std::unexpected<std::string>;

constexpr std::string_view kR13InchHeader = "  9\r\n$INSUNITS\r\n 70\r\n1\r\n  9\r\n$MEASUREMENT\r\n 70\r\n0\r\n";
constexpr std::array<std::string_view, 9> kTableOrder{"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                                      "UCS",   "APPID", "DIMSTYLE", "BLOCK_RECORD"};

// Lines of a text: split at every LF, a CR just before the LF belonging to the line end; an
// empty piece after the last LF is no line.
class LineCursor {
 public:
  struct Line {
    std::size_t begin, end, next;  // end excludes the line end; next is the next line's begin
    std::size_t size() const { return end - begin; }
  };
  explicit LineCursor(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}
  std::optional<Line> next() {
    if (at_ >= text_.size()) return std::nullopt;
    const std::size_t feed = text_.find('\n', at_);
    Line line{at_, feed == std::string_view::npos ? text_.size() : feed, 0};
    line.next = feed == std::string_view::npos ? text_.size() : feed + 1;
    if (feed != std::string_view::npos && line.end > line.begin && text_[line.end - 1] == '\r') --line.end;
    at_ = line.next;
    return line;
  }

 private:
  std::string_view text_;
  std::size_t at_;
};

// The corners of the drawing's box mapped: for the scalings and translations the export uses
// this is the box of the mapped points.
DrawingBounds mapped_bounds(const DrawingBounds& bounds, const Affine2D& t) {
  DrawingBounds mapped;
  if (bounds.empty()) return mapped;
  for (double x : {bounds.min_x, bounds.max_x})
    for (double y : {bounds.min_y, bounds.max_y}) mapped.add(t.apply({x, y}));
  return mapped;
}

bool valid_utf8(std::string_view text) {
  std::string replaced;
  return detail::as_utf8(text, replaced).data() == text.data();
}

DxfPolyline as_polyline(const DxfLwPolyline& lw) {
  DxfPolyline polyline;
  polyline.flags = lw.closed ? 1 : 0;
  for (const DxfVertex& v : lw.vertices) polyline.vertices.push_back({.x = v.x, .y = v.y, .bulge = v.bulge});
  return polyline;
}

}  // namespace

std::expected<std::string, std::string> write_dxf_document(std::span<const PlacedDrawing> drawings,
                                                           std::string_view version, std::string_view units) {
  double scale = 0;
  if (units == "mm") scale = 1;
  else if (units == "in") scale = 1 / 25.4;
  else return Refusal("Export units must be mm / in");

  detail::DxfDocument document;
  if (version == "R13") document.release = detail::DxfRelease::r13;
  else if (version == "R2000") document.release = detail::DxfRelease::r2000;
  else if (version == "R2018") document.release = detail::DxfRelease::r2018;
  else return Refusal("Export supports R13 / R2000 / R2018");
  const bool r13 = document.release == detail::DxfRelease::r13;
  if (!r13) {
    document.insunits = units == "mm" ? 4 : 1;
    document.measurement = units == "mm" ? 1 : 0;
  }

  std::vector<Affine2D> scaled;
  DrawingBounds bounds;
  for (const PlacedDrawing& placed : drawings) {
    const Affine2D& t = placed.transform;
    scaled.push_back({t.a * scale, t.b * scale, t.c * scale, t.d * scale, t.e * scale, t.f * scale});
    const DrawingBounds mapped = mapped_bounds(placed.drawing->bounds, scaled.back());
    if (mapped.empty()) continue;
    bounds.add({mapped.min_x, mapped.min_y});
    bounds.add({mapped.max_x, mapped.max_y});
  }
  if (bounds.empty()) return Refusal("No geometry to export");
  const double margin = 0.01 * scale;
  document.extmin = {bounds.min_x - margin, bounds.min_y - margin, 0};
  document.extmax = {bounds.max_x + margin, bounds.max_y + margin, 0};

  for (std::size_t d = 0; d < drawings.size(); ++d) {
    for (const DxfEntityRecord& entity : drawings[d].drawing->entities) {
      auto mapped = check_dxf_entity_2d(entity, scaled[d]);
      if (!mapped) return Refusal(std::move(mapped.error()));
      if (r13) {
        if (const auto* lw = std::get_if<DxfLwPolyline>(&mapped->geometry)) mapped->geometry = as_polyline(*lw);
      }
      document.entities.push_back(std::move(*mapped));
    }
  }
  const std::size_t added = document.entities.size();

  std::string text = detail::write_dxf_text(document);
  document.entities.clear();
  if (r13) {
    auto patched = patch_dxf_tables(text);
    if (!patched) return patched;
    text = std::move(*patched);
    if (units == "in") {
      if (!valid_utf8(text)) return Refusal("Invalid text DXF output");
      const std::size_t header_end = text.find("  0\r\nENDSEC");
      if (header_end == std::string::npos) return Refusal("Missing DXF HEADER end");
      text.insert(header_end, kR13InchHeader);
    }
  }

  auto reread = read_dxf_drawing(text);
  if (!reread) return Refusal("Export re-read failed: " + reread.error());
  if (reread->entities.size() != added) return Refusal("Export lost entities; download blocked");
  return text;
}

std::expected<std::string, std::string> patch_dxf_tables(std::string_view dxf) {
  if (!valid_utf8(dxf)) return Refusal("Invalid text DXF output");
  // One pass over the pairs checks every code and finds the tables by the byte offsets of their
  // lines; a second pass writes the lines again in the new order. Nothing per line is kept, so
  // the largest exports patch in the memory of their text.
  struct Table {
    std::size_t begin = 0, end = 0;  // offsets of its first line and of the line after its ENDTAB
    std::size_t rank = 0;
  };
  enum class Stage { before, next_table, table_name, in_table, after_error, done };
  Stage stage = Stage::before;
  bool after_section = false;
  std::size_t region_begin = 0, region_end = 0;
  std::vector<Table> tables;
  std::string_view layout_error;
  std::size_t lines = 0;
  bool invalid_code = false;
  LineCursor cursor(dxf);
  while (auto code_line = cursor.next()) {
    ++lines;
    const std::size_t pair_begin = code_line->begin;
    auto value_line = cursor.next();
    if (!value_line) break;
    ++lines;
    const std::string_view code_text = detail::trim_ascii(dxf.substr(code_line->begin, code_line->size()));
    long long code = 0;
    auto [end, error] = std::from_chars(code_text.data(), code_text.data() + code_text.size(), code);
    if (code_text.empty() || error != std::errc{} || end != code_text.data() + code_text.size()) {
      invalid_code = true;  // reported once the line count is known to be even
      continue;
    }
    const std::string_view value = dxf.substr(value_line->begin, value_line->size());
    const bool zero = code == 0;
    switch (stage) {
      case Stage::before:
        if (after_section && code == 2 && value == "TABLES") {
          stage = Stage::next_table;
          region_begin = value_line->next;
        }
        after_section = zero && value == "SECTION";
        break;
      case Stage::next_table:
        if (zero && value == "ENDSEC") {
          region_end = pair_begin;
          stage = Stage::done;
        } else if (zero && value == "TABLE") {
          tables.push_back({pair_begin, 0, 0});
          stage = Stage::table_name;
        } else {
          layout_error = "Unexpected symbol table layout";
          stage = Stage::after_error;
        }
        break;
      case Stage::table_name:
        if (code == 2) {
          tables.back().rank = static_cast<std::size_t>(std::find(kTableOrder.begin(), kTableOrder.end(), value) -
                                                        kTableOrder.begin());
          stage = Stage::in_table;
        } else {
          layout_error = "Unexpected symbol table layout";
          stage = zero && value == "ENDSEC" ? Stage::done : Stage::after_error;
          region_end = pair_begin;
        }
        break;
      case Stage::in_table:
        if (zero && value == "ENDTAB") {
          tables.back().end = value_line->next;
          stage = Stage::next_table;
        } else if (zero && value == "ENDSEC") {
          layout_error = "DXF table incomplete";
          region_end = pair_begin;
          stage = Stage::done;
        }
        break;
      case Stage::after_error:
        if (zero && value == "ENDSEC") {
          region_end = pair_begin;
          stage = Stage::done;
        }
        break;
      case Stage::done:
        break;
    }
  }
  if (lines % 2 != 0) return Refusal("Incomplete DXF output pairs");
  if (invalid_code) return Refusal("Invalid DXF code");
  if (stage == Stage::before) return Refusal("DXF TABLES section missing");
  if (stage != Stage::done) return Refusal("DXF TABLES section incomplete");
  if (!layout_error.empty()) return Refusal(std::string(layout_error));

  std::stable_sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.rank < b.rank; });
  std::string out;
  out.reserve(dxf.size() + dxf.size() / 8);
  const auto emit = [&](std::size_t from, std::size_t to) {
    LineCursor lines_between(dxf.substr(0, to), from);
    while (auto line = lines_between.next()) {
      out.append(dxf.substr(line->begin, line->size()));
      out += "\r\n";
    }
  };
  emit(0, region_begin);
  for (const Table& table : tables) emit(table.begin, table.end);
  emit(region_end, dxf.size());
  return out;
}

}  // namespace brennholt::exchange
