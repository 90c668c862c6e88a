/*
 * Parses DXF text in one forward pass over its code/value pairs, with a single pair of look-ahead.
 * The top loop splits the text into sections and hands three of them to their own readers; the
 * others are skipped up to ENDSEC. Entities in blocks and in the entities section go through the
 * same `read_entity`, which picks a geometry type and feeds it one pair at a time through the
 * `set_field` overloads. Each reader stops in front of the code 0 pair it does not own, and its
 * caller decides what that pair means. Failures are thrown at any depth and become an error text
 * in `read_dxf_drawing`.
 */
#include "exchange/dxf_reader.hpp"

#include <charconv>
#include <limits>
#include <optional>

#include "exchange/detail/dxf_code_pairs.hpp"
#include "exchange/quoted_text.hpp"

namespace brennholt::exchange {
namespace {

using detail::DxfCodePair;

// A reading failure inside this file; read_dxf_drawing turns it into the error text.
struct ParseFailure {
  std::string reason;
};

// Only `read_dxf_drawing` catches this, so whatever can reach `fail` has to run inside its try
// block, the construction of the `PairStream` included.
[[noreturn]] void fail(std::string reason) { throw ParseFailure{std::move(reason)}; }

std::string at_line(const DxfCodePair& pair) {
  return " (group code " + std::to_string(pair.code) + ", line " + std::to_string(pair.line) + ")";
}

// `std::from_chars` takes no leading plus sign, so it is removed first. The whole text must be
// consumed: "12abc" and an empty value are refused, and the message quotes the value as the file
// has it.
double number(const DxfCodePair& pair) {
  std::string_view text = pair.value;
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty())
    fail("invalid number \"" + quoted_text(pair.value) + "\"" + at_line(pair));
  return value;
}

// Parsed in 64 bits and then held to the 32-bit range, so 3000000000 is refused rather than
// wrapped. "1.0" is refused too, because parsing stops at the point.
std::int32_t integer(const DxfCodePair& pair) {
  std::string_view text = pair.value;
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() ||
      value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    fail("invalid integer \"" + quoted_text(pair.value) + "\"" + at_line(pair));
  return static_cast<std::int32_t>(value);
}

// Group codes 10/20/30, 11/21/31, … are the x, y and z of point n (n = code % 10).
bool set_point(DxfPoint& point, const DxfCodePair& pair, std::uint32_t base) {
  // The result lets callers chain several points with `||` and stop at the first that owns the
  // code. With base 210 the coordinates are 210, 220 and 230.
  if (pair.code == base) point.x = number(pair);
  else if (pair.code == base + 10) point.y = number(pair);
  else if (pair.code == base + 20) point.z = number(pair);
  else return false;
  return true;
}

// Pairs in order with one pair of look-ahead.
class PairStream {
 public:
  // Loads the first pair at once, so a malformed first pair already fails in the constructor.
  explicit PairStream(std::string_view text) : reader_(text) { advance(); }

  // Points into the look-ahead, which the next `take` overwrites: use the pair before taking it.
  // Null means the text has ended.
  const DxfCodePair* peek() const { return current_ ? &*current_ : nullptr; }
  bool at_type(std::string_view type) const { return current_ && current_->code == 0 && current_->value == type; }
  DxfCodePair take() {
    if (!current_) fail("unexpected end of file");
    // Copied before `advance` replaces it. Since `advance` reads on, an error in the following
    // pair surfaces while this one is being taken.
    DxfCodePair pair = *current_;
    advance();
    return pair;
  }
  // The pairs up to the next code 0, without 102 groups and extended data.
  template <class Visit>
  void take_fields(Visit&& visit) {
    // The code 0 pair stays in the stream for the caller, as it opens the next record.
    while (current_ && current_->code != 0) {
      DxfCodePair pair = take();
      // The group runs from a "{…" value to its "}". A code 0 also ends the skip, so a group left
      // unclosed cannot swallow the next record.
      if (pair.code == 102 && pair.value.starts_with('{')) {
        while (current_ && current_->code != 0 && !(current_->code == 102 && current_->value == "}")) take();
        if (current_ && current_->code == 102) take();
        continue;
      }
      if (pair.code >= 1000) continue;  // extended data: 1001 and the groups after it
      visit(pair);
    }
  }
  void skip_fields() {
    take_fields([](const DxfCodePair&) {});
  }

 private:
  // An empty result from the reader is the end of the text and leaves `current_` empty; a reader
  // error becomes a parse failure.
  void advance() {
    auto next = reader_.next();
    if (!next) fail(next.error());
    current_ = *next;
  }

  detail::DxfPairReader reader_;
  std::optional<DxfCodePair> current_;
};

// Common entity fields; false when the code is not one of them.
bool set_common(DxfEntityRecord& entity, const DxfCodePair& pair) {
  // Entity readers ask this first, so these codes never reach a `set_field`: group 38 of an
  // LWPOLYLINE, for one, lands in the record's elevation and not in the polyline.
  switch (pair.code) {
    case 8:
      entity.layer = std::string(pair.value);
      return true;
    case 38:
      entity.elevation = number(pair);
      return true;
    case 62:
      entity.color = integer(pair);
      return true;
    case 67:
      entity.paper_space = integer(pair) == 1;
      return true;
    case 420:
      // Keeps the low 24 bits of the colour, so a value of -1 is stored as 0xFFFFFF.
      entity.true_color = static_cast<std::uint32_t>(integer(pair)) & 0xFFFFFFu;
      return true;
    default:
      return false;
  }
}

// There is one overload for each geometry that `read_fields` is used with. Codes an overload does
// not name are ignored, and a field the file leaves out keeps its default.
void set_field(DxfLine& line, const DxfCodePair& pair) {
  if (set_point(line.start, pair, 10) || set_point(line.end, pair, 11) || set_point(line.extrusion, pair, 210)) return;
  if (pair.code == 39) line.thickness = number(pair);
}

void set_field(DxfCircle& circle, const DxfCodePair& pair) {
  if (set_point(circle.center, pair, 10) || set_point(circle.extrusion, pair, 210)) return;
  if (pair.code == 40) circle.radius = number(pair);
  else if (pair.code == 39) circle.thickness = number(pair);
}

// Angles are stored as written, which in DXF means degrees; the ellipse's parameters below are in
// radians. Nothing is converted here.
void set_field(DxfArc& arc, const DxfCodePair& pair) {
  if (set_point(arc.center, pair, 10) || set_point(arc.extrusion, pair, 210)) return;
  if (pair.code == 40) arc.radius = number(pair);
  else if (pair.code == 39) arc.thickness = number(pair);
  else if (pair.code == 50) arc.start_angle = number(pair);
  else if (pair.code == 51) arc.end_angle = number(pair);
}

// Group 11 is a vector from the centre to the end of the major axis, not a position, although it
// is read like a point.
void set_field(DxfEllipse& ellipse, const DxfCodePair& pair) {
  if (set_point(ellipse.center, pair, 10) || set_point(ellipse.major_axis, pair, 11) ||
      set_point(ellipse.extrusion, pair, 210))
    return;
  if (pair.code == 40) ellipse.ratio = number(pair);
  else if (pair.code == 41) ellipse.start_param = number(pair);
  else if (pair.code == 42) ellipse.end_param = number(pair);
}

void set_field(DxfLwPolyline& polyline, const DxfCodePair& pair) {
  if (set_point(polyline.extrusion, pair, 210)) return;
  // A group 10 starts the next vertex; 20, 40, 41 and 42 belong to the vertex last started.
  auto vertex = [&]() -> DxfVertex& {
    if (polyline.vertices.empty()) fail("LWPOLYLINE vertex field before its x" + at_line(pair));
    return polyline.vertices.back();
  };
  switch (pair.code) {
    case 10:
      // The number of vertices is the number of group 10 pairs; a declared count is not consulted.
      polyline.vertices.push_back({.x = number(pair)});
      break;
    case 20:
      vertex().y = number(pair);
      break;
    case 40:
      vertex().start_width = number(pair);
      break;
    case 41:
      vertex().end_width = number(pair);
      break;
    case 42:
      vertex().bulge = number(pair);
      break;
    case 43:
      polyline.constant_width = number(pair);
      break;
    case 39:
      polyline.thickness = number(pair);
      break;
    case 70:
      // Only bit 1 means closed: 129 (128 + 1) is closed, 128 is not.
      polyline.closed = (integer(pair) & 1) != 0;
      break;
    default:
      break;
  }
}

// The POLYLINE's own fields; its dummy point's z is the elevation of a 2-D polyline.
void set_polyline_field(DxfEntityRecord& entity, DxfPolyline& polyline, const DxfCodePair& pair) {
  if (set_point(polyline.extrusion, pair, 210)) return;
  switch (pair.code) {
    case 30:
      entity.elevation = number(pair);
      break;
    case 10:
    case 20:
      // The dummy point's x and y are not stored, but parsing them still refuses a malformed
      // number.
      number(pair);
      break;
    case 39:
      polyline.thickness = number(pair);
      break;
    case 40:
      polyline.default_start_width = number(pair);
      break;
    case 41:
      polyline.default_end_width = number(pair);
      break;
    case 70:
      polyline.flags = integer(pair);
      break;
    default:
      break;
  }
}

// The vertex already exists when its fields arrive, so they may come in any order, unlike those of
// an LWPOLYLINE.
void set_vertex_field(DxfVertex& vertex, const DxfCodePair& pair) {
  switch (pair.code) {
    case 10:
      vertex.x = number(pair);
      break;
    case 20:
      vertex.y = number(pair);
      break;
    case 30:
      vertex.z = number(pair);
      break;
    case 40:
      vertex.start_width = number(pair);
      break;
    case 41:
      vertex.end_width = number(pair);
      break;
    case 42:
      vertex.bulge = number(pair);
      break;
    default:
      break;
  }
}

// Repeated points of a SPLINE: a group 10 (or 11) starts the next one.
void set_listed_point(std::vector<DxfPoint>& points, const DxfCodePair& pair, std::uint32_t base) {
  // Codes 10, 20, 30, 10, 20, 30 therefore give two points; a 20 or 30 ahead of the first 10 has
  // no point to go to and fails.
  if (pair.code == base) {
    points.push_back({.x = number(pair)});
    return;
  }
  if (points.empty()) fail("SPLINE point field before its x" + at_line(pair));
  set_point(points.back(), pair, base);
}

void set_field(DxfSpline& spline, const DxfCodePair& pair) {
  if (set_point(spline.extrusion, pair, 210)) return;
  const std::uint32_t code = pair.code;
  if (code == 10 || code == 20 || code == 30) return set_listed_point(spline.control_points, pair, 10);
  if (code == 11 || code == 21 || code == 31) return set_listed_point(spline.fit_points, pair, 11);
  if (code == 12 || code == 22 || code == 32) {
    // A tangent stays empty unless the file gives at least one of its coordinates; whichever comes
    // first creates it.
    if (!spline.start_tangent) spline.start_tangent.emplace();
    set_point(*spline.start_tangent, pair, 12);
    return;
  }
  if (code == 13 || code == 23 || code == 33) {
    if (!spline.end_tangent) spline.end_tangent.emplace();
    set_point(*spline.end_tangent, pair, 13);
    return;
  }
  switch (code) {
    case 40:
      // Knots and weights are appended in file order. Declared counts are ignored, so the list
      // lengths are what the file really holds.
      spline.knots.push_back(number(pair));
      break;
    case 41:
      spline.weights.push_back(number(pair));
      break;
    case 70:
      spline.flags = integer(pair);
      break;
    case 71:
      spline.degree = integer(pair);
      break;
    default:
      break;
  }
}

// The block is stored by name and not looked up here, so the BLOCKS and ENTITIES sections may come
// in either order.
void set_field(DxfInsert& insert, const DxfCodePair& pair) {
  if (set_point(insert.insertion, pair, 10) || set_point(insert.extrusion, pair, 210)) return;
  switch (pair.code) {
    case 2:
      insert.block_name = std::string(pair.value);
      break;
    case 41:
      insert.x_scale = number(pair);
      break;
    case 42:
      insert.y_scale = number(pair);
      break;
    case 50:
      insert.rotation = number(pair);
      break;
    case 70:
      insert.column_count = integer(pair);
      break;
    case 71:
      insert.row_count = integer(pair);
      break;
    default:
      break;
  }
}

template <class Geometry>
void read_fields(PairStream& pairs, DxfEntityRecord& entity) {
  // Filled apart from the record and moved in at the end, while the common fields go straight into
  // `entity`.
  Geometry geometry;
  pairs.take_fields([&](const DxfCodePair& pair) {
    if (!set_common(entity, pair)) set_field(geometry, pair);
  });
  entity.geometry = std::move(geometry);
}

// One entity with the records that belong to it; `pairs` stands on its (0, type) pair.
DxfEntityRecord read_entity(PairStream& pairs) {
  const std::string type(pairs.take().value);
  DxfEntityRecord entity;
  if (type == "LINE") {
    read_fields<DxfLine>(pairs, entity);
  } else if (type == "CIRCLE") {
    read_fields<DxfCircle>(pairs, entity);
  } else if (type == "ARC") {
    read_fields<DxfArc>(pairs, entity);
  } else if (type == "ELLIPSE") {
    read_fields<DxfEllipse>(pairs, entity);
  } else if (type == "LWPOLYLINE") {
    read_fields<DxfLwPolyline>(pairs, entity);
  } else if (type == "SPLINE") {
    read_fields<DxfSpline>(pairs, entity);
  } else if (type == "POLYLINE") {
    DxfPolyline polyline;
    pairs.take_fields([&](const DxfCodePair& pair) {
      if (!set_common(entity, pair)) set_polyline_field(entity, polyline, pair);
    });
    // The polyline's own fields have stopped at the first VERTEX. A vertex's fields skip
    // `set_common`, so its layer or colour does not overwrite the polyline's.
    while (pairs.at_type("VERTEX")) {
      pairs.take();
      DxfVertex& vertex = polyline.vertices.emplace_back();
      pairs.take_fields([&](const DxfCodePair& pair) { set_vertex_field(vertex, pair); });
    }
    // A missing SEQEND is accepted: the next record is then simply the next entity.
    if (pairs.at_type("SEQEND")) {
      pairs.take();
      pairs.skip_fields();
    }
    entity.geometry = std::move(polyline);
  } else if (type == "INSERT") {
    read_fields<DxfInsert>(pairs, entity);
    auto& insert = std::get<DxfInsert>(entity.geometry);
    // Attributes are only counted; their contents are skipped.
    while (pairs.at_type("ATTRIB")) {
      pairs.take();
      pairs.skip_fields();
      ++insert.attribute_count;
    }
    // Taken only after an ATTRIB. Without one, a SEQEND stays in the stream and is read as an
    // entity of its own.
    if (insert.attribute_count > 0 && pairs.at_type("SEQEND")) {
      pairs.take();
      pairs.skip_fields();
    }
  } else {
    // Layer, colour and paper space are recorded even for a type whose geometry is not read.
    pairs.take_fields([&](const DxfCodePair& pair) { set_common(entity, pair); });
    entity.geometry = DxfOtherEntity{type};
  }
  return entity;
}

void read_header(PairStream& pairs, DxfDrawing& drawing) {
  // The name from the last group 9; the values after it belong to it until the next 9. "9
  // $INSUNITS" followed by "70 4" sets insunits to 4. Name and code must both match.
  std::string_view variable;
  while (const DxfCodePair* pair = pairs.peek()) {
    if (pair->code == 0) return;
    const DxfCodePair field = pairs.take();
    if (field.code == 9) {
      variable = field.value;
    } else if (variable == "$ACADVER" && field.code == 1) {
      drawing.acadver = std::string(field.value);
    } else if (variable == "$INSUNITS" && field.code == 70) {
      drawing.insunits = integer(field);
    }
  }
}

void read_blocks(PairStream& pairs, DxfDrawing& drawing) {
  while (const DxfCodePair* pair = pairs.peek()) {
    // ENDSEC is left in the stream: the section loop in `read_dxf_drawing` looks for it and takes
    // it.
    if (pair->code == 0 && pair->value == "ENDSEC") return;
    if (!(pair->code == 0 && pair->value == "BLOCK")) fail("expected BLOCK" + at_line(*pair));
    pairs.take();
    // This reference holds through the iteration, since nothing else is added to `drawing.blocks`
    // until the next BLOCK.
    DxfBlock& block = drawing.blocks.emplace_back();
    pairs.take_fields([&](const DxfCodePair& field) {
      if (field.code == 2) block.name = std::string(field.value);
      else if (field.code == 70) block.flags = integer(field);
      else set_point(block.base_point, field, 10);
    });
    while (pairs.peek() && !pairs.at_type("ENDBLK")) {
      // `read_entity` would accept these two as entities of another type, so they have to be
      // caught before it is called.
      if (pairs.at_type("ENDSEC") || pairs.at_type("BLOCK")) fail("block " + quoted_text(block.name) + " has no ENDBLK");
      block.entities.push_back(read_entity(pairs));
    }
    if (!pairs.peek()) fail("block " + quoted_text(block.name) + " has no ENDBLK");
    pairs.take();
    pairs.skip_fields();
  }
}

void read_entities(PairStream& pairs, DxfDrawing& drawing) {
  while (pairs.peek() && !pairs.at_type("ENDSEC")) drawing.entities.push_back(read_entity(pairs));
}

}  // namespace

std::expected<DxfDrawing, std::string> read_dxf_drawing(std::string_view text) {
  try {
    DxfDrawing drawing;
    PairStream pairs(text);
    while (const DxfCodePair* pair = pairs.peek()) {
      if (pair->code == 0 && pair->value == "EOF") break;
      if (!(pair->code == 0 && pair->value == "SECTION")) fail("expected SECTION" + at_line(*pair));
      pairs.take();
      std::string name;
      // A section without a name pair keeps an empty name and is skipped like an unknown one.
      if (pairs.peek() && pairs.peek()->code == 2) name = std::string(pairs.take().value);
      // Each reader appends to or updates the same drawing, so a repeated section adds to what an
      // earlier one gave.
      if (name == "HEADER") read_header(pairs, drawing);
      else if (name == "BLOCKS") read_blocks(pairs, drawing);
      else if (name == "ENTITIES") read_entities(pairs, drawing);
      // Passes over a section no reader took. After one of the readers the stream normally stands
      // on ENDSEC already and the loop does nothing.
      while (pairs.peek() && !pairs.at_type("ENDSEC")) {
        if (pairs.at_type("SECTION") || pairs.at_type("EOF")) fail("section " + quoted_text(name) + " has no ENDSEC");
        pairs.take();
      }
      if (!pairs.peek()) fail("section " + quoted_text(name) + " has no ENDSEC");
      pairs.take();
      pairs.skip_fields();
    }
    // The loop breaks with EOF still in the look-ahead, so an empty look-ahead here means the text
    // ran out first. Pairs after EOF are never read.
    if (!pairs.peek()) fail("EOF marker is missing");
    return drawing;
  } catch (const ParseFailure& failure) {
    return std::unexpected("DXF parser: " + failure.reason);
  }
}

}  // namespace brennholt::exchange
