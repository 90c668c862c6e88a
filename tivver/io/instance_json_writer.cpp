/*
 * Writes an output document as indented JSON. The free functions walk the records and decide on
 * keys and their order, while PrettyWriter adds commas, line breaks and blanks from a stack of
 * open containers. It relies on its callers to match every begin with its end and to follow each
 * key with exactly one value. Both public overloads share this path and differ only in whether the
 * text is passed to a stream in blocks or kept as a string.
 */
#include "tivver/io/instance_json.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace tivver {
namespace {

// Indexed by the variant index of the shape, so the order must be that of the alternatives of
// ExtShape. The reader matches the same texts.
constexpr std::string_view kShapeTypeNames[] = {"rectangle", "simple_polygon", "polygon",
                                                "multi_polygon"};

// Streams pretty JSON: every member or element on its own line, two blanks per level,
// empty containers as {} or [] on one line, no line feed at the end. Text is gathered in
// `buffer` and, when there is a stream, handed to it in blocks.
class PrettyWriter {
 public:
  // The buffer is held by reference and must outlive the writer. A null `out` means that all text
  // stays in the buffer.
  PrettyWriter(std::string& buffer, std::ostream* out) : buffer_(buffer), out_(out) {}

  void flush() {
    if (out_ == nullptr) return;
    out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Needs an open object, since next_member looks at the innermost container. The flag keeps the
  // value that follows on the key's line.
  void key(std::string_view name) {
    next_member();
    write_string(name);
    buffer_ += ": ";
    after_key_ = true;
  }

  void null() {
    next_value();
    buffer_ += "null";
  }
  void number(std::uint64_t value) {
    next_value();
    // The largest 64-bit value has 20 digits, so 24 characters suffice. to_chars writes no
    // terminating zero, hence the append up to `end`.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    buffer_.append(digits, end);
  }
  // The shortest text that reads back to the same single-precision value; not finite
  // values have no JSON form and are written as null.
  void number(float value) {
    next_value();
    if (!std::isfinite(value)) {
      buffer_ += "null";
      return;
    }
    char digits[32];
    // Without a format argument the shorter of plain and exponent notation is chosen: 1500 becomes
    // 1500, and 100000 becomes 1e+05.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    buffer_.append(digits, end);
  }
  void string(std::string_view text) {
    next_value();
    write_string(text);
  }

 private:
  void open(char bracket) {
    // Must run before the push: the new container is itself a member of the one around it, and the
    // comma and indentation belong to that level.
    next_value();
    buffer_ += bracket;
    has_members_.push_back(false);
  }

  void close(char bracket) {
    const bool had_members = has_members_.back();
    // Popped before indenting, so that the closing bracket lines up with the line that opened the
    // container.
    has_members_.pop_back();
    if (had_members) {
      buffer_ += '\n';
      indent();
    }
    buffer_ += bracket;
  }

  // A value either follows its key or is an element of the open array.
  void next_value() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    // The root value has no container around it and starts without a line break.
    if (!has_members_.empty()) next_member();
  }

  void next_member() {
    // The first member only breaks the line; each later one also puts a comma after its
    // predecessor, so no comma is left before a closing bracket.
    buffer_ += has_members_.back() ? ",\n" : "\n";
    has_members_.back() = true;
    indent();
    // The size is checked only between members, so a block can exceed kBlockSize by the length of
    // a long string.
    if (out_ != nullptr && buffer_.size() >= kBlockSize) flush();
  }

  void indent() { buffer_.append(2 * has_members_.size(), ' '); }

  void write_string(std::string_view text) {
    buffer_ += '"';
    for (char c : text) {
      switch (c) {
        case '"':
          buffer_ += "\\\"";
          break;
        case '\\':
          buffer_ += "\\\\";
          break;
        case '\b':
          buffer_ += "\\b";
          break;
        case '\f':
          buffer_ += "\\f";
          break;
        case '\n':
          buffer_ += "\\n";
          break;
        case '\r':
          buffer_ += "\\r";
          break;
        case '\t':
          buffer_ += "\\t";
          break;
        default:
          // The cast matters where char is signed: bytes of 0x80 and above would be negative and
          // be taken for control characters. With it, UTF-8 text passes through unchanged.
          if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char kHex[] = "0123456789abcdef";
            buffer_ += "\\u00";
            buffer_ += kHex[(c >> 4) & 0xF];
            buffer_ += kHex[c & 0xF];
          } else {
            buffer_ += c;
          }
      }
    }
    buffer_ += '"';
  }

  static constexpr std::size_t kBlockSize = 1 << 16;

  std::string& buffer_;
  std::ostream* out_;
  std::vector<bool> has_members_;  // one per open container
  bool after_key_ = false;
};

void write_point(PrettyWriter& w, const ExtPoint& point) {
  w.begin_array();
  w.number(point.x);
  w.number(point.y);
  w.end_array();
}

void write_points(PrettyWriter& w, const std::vector<ExtPoint>& points) {
  w.begin_array();
  for (const auto& point : points) write_point(w, point);
  w.end_array();
}

// `inner` is written even without holes, as [].
void write_polygon(PrettyWriter& w, const ExtPolygon& polygon) {
  w.begin_object();
  w.key("outer");
  write_points(w, polygon.outer);
  w.key("inner");
  w.begin_array();
  for (const auto& hole : polygon.inner) write_points(w, hole);
  w.end_array();
  w.end_object();
}

// One overload per shape variant, picked by std::visit. The forms mirror read_shape_data: an
// object for a rectangle, a bare point list for a simple polygon, a list of polygon objects for a
// multi-polygon.
struct ShapeDataWriter {
  PrettyWriter& w;
  void operator()(const ExtRectangle& r) const {
    w.begin_object();
    w.key("x_min");
    w.number(r.x_min);
    w.key("y_min");
    w.number(r.y_min);
    w.key("width");
    w.number(r.width);
    w.key("height");
    w.number(r.height);
    w.end_object();
  }
  void operator()(const ExtSimplePolygon& p) const { write_points(w, p.points); }
  void operator()(const ExtPolygon& p) const { write_polygon(w, p); }
  void operator()(const ExtMultiPolygon& m) const {
    w.begin_array();
    for (const auto& polygon : m.polygons) write_polygon(w, polygon);
    w.end_array();
  }
};

void write_item(PrettyWriter& w, const ExtItem& item) {
  w.begin_object();
  w.key("id");
  w.number(item.id);
  w.key("allowed_orientations");
  if (item.allowed_orientations) {
    w.begin_array();
    for (float angle : *item.allowed_orientations) w.number(angle);
    w.end_array();
  } else {
    w.null();
  }
  w.key("shape");
  w.begin_object();
  w.key("type");
  w.string(kShapeTypeNames[item.shape.index()]);
  w.key("data");
  std::visit(ShapeDataWriter{w}, item.shape);
  w.end_object();
  w.key("min_quality");
  if (item.min_quality) {
    // The conversion picks the integer overload; another integer type could be ambiguous between
    // it and the float one.
    w.number(std::uint64_t{*item.min_quality});
  } else {
    w.null();
  }
  w.key("demand");
  w.number(item.demand);
  w.end_object();
}

void write_solution(PrettyWriter& w, const ExtSPSolution& solution) {
  w.begin_object();
  w.key("strip_width");
  w.number(solution.strip_width);
  w.key("layout");
  w.begin_object();
  w.key("container_id");
  w.number(solution.layout.container_id);
  w.key("placed_items");
  w.begin_array();
  for (const auto& placed : solution.layout.placed_items) {
    w.begin_object();
    w.key("item_id");
    w.number(placed.item_id);
    w.key("transformation");
    w.begin_object();
    w.key("rotation");
    w.number(placed.transformation.rotation);
    w.key("translation");
    write_point(w, placed.transformation.translation);
    w.end_object();
    w.end_object();
  }
  w.end_array();
  w.key("density");
  w.number(solution.layout.density);
  w.end_object();
  w.key("density");
  w.number(solution.density);
  w.key("run_time_sec");
  w.number(solution.run_time_sec);
  w.end_object();
}

void write_document(const ExtSPOutput& output, PrettyWriter& w) {
  w.begin_object();
  w.key("name");
  w.string(output.instance.name);
  w.key("items");
  w.begin_array();
  for (const auto& item : output.instance.items) write_item(w, item);
  w.end_array();
  w.key("strip_height");
  w.number(output.instance.strip_height);
  w.key("solution");
  write_solution(w, output.solution);
  w.end_object();
  // Hands over the rest that never filled a block; without it the end of the document would be
  // missing from the stream.
  w.flush();
}

}  // namespace

void write_ext_output(const ExtSPOutput& output, std::ostream& out) {
  // Declared before the writer, which refers to it; it holds only the text not yet handed to the
  // stream.
  std::string block;
  PrettyWriter writer(block, &out);
  write_document(output, writer);
}

std::string write_ext_output(const ExtSPOutput& output) {
  std::string text;
  PrettyWriter writer(text, nullptr);
  write_document(output, writer);
  return text;
}

}  // namespace tivver
