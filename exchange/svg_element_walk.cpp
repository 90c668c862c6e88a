/*
 * Walks an SVG tree depth first and appends DXF entities for its shapes to one output list. Each
 * element combines its own transform and layer with those handed down by its parent. A shape
 * becomes subpaths in its own coordinates, several kinds by way of path data text, which are then
 * converted with the combined transform; last, the entities just added get their colour. The first
 * thing that cannot be carried over ends the whole walk with a refusal, and the list may then
 * already hold entities from earlier shapes.
 */
#include "exchange/svg_element_walk.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "exchange/quoted_text.hpp"
#include "exchange/svg_color.hpp"
#include "exchange/svg_subpaths.hpp"
#include "exchange/svg_transform.hpp"
#include "exchange/svg_values.hpp"

namespace brennholt::exchange {
namespace {

using Refusal = std::unexpected<std::string>;
// Limits the single-number shape attributes; the constant of the same name in native_curve.hpp is
// a separate, smaller limit.
constexpr double kMaxCoordinate = 1e8;

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The value of the first declaration `name` in a style attribute.
std::optional<std::string_view> css_declaration(std::string_view style, std::string_view name, bool strip_important) {
  while (!style.empty()) {
    const std::size_t end = std::min(style.find(';'), style.size());
    const std::string_view piece = style.substr(0, end);
    style.remove_prefix(std::min(end + 1, style.size()));
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos || trim(piece.substr(0, colon)) != name) continue;
    std::string_view value = trim(piece.substr(colon + 1));
    // The marker is ten characters long: "none !important" becomes "none" after the second trim.
    if (strip_important && value.ends_with("!important")) value = trim(value.substr(0, value.size() - 10));
    return value;
  }
  return std::nullopt;
}

// An absent property compares unequal to the text, so it hides nothing.
bool hidden_by(std::optional<std::string_view> display, std::optional<std::string_view> visibility) {
  return display == "none" || visibility == "hidden";
}

// A plain-number attribute of a shape.
std::expected<double, std::string> number_attribute(const pugi::xml_node& element, std::string_view name,
                                                    double fallback) {
  double value = fallback;
  if (auto text = svg_attribute(element, name)) {
    auto parsed = parse_svg_number(*text);
    if (!parsed) return Refusal("Invalid SVG " + std::string(name));
    value = *parsed;
  }
  if (!std::isfinite(value) || std::abs(value) > kMaxCoordinate) return Refusal("SVG coordinate out of range");
  return value;
}

// "+7" or "12": a sheet number; anything else none.
std::optional<std::uint64_t> sheet_number(std::string_view text) {
  // std::from_chars accepts no plus sign, so it is removed first. Trailing characters, a minus
  // sign and overflow all give no number.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Layers are named sheet, underscore, operation, and each half can be overridden alone: under
// "S002_GROOVE", sheet 7 gives "S007_GROOVE", while the role "cut-part" gives "S002_CUT". An
// explicit operation attribute wins over the role, and an unknown role counts as none. With
// neither half given, the parent's layer passes through unchanged.
std::string layer_of(const pugi::xml_node& element, const std::string& parent_layer) {
  std::optional<std::uint64_t> sheet;
  if (auto text = svg_attribute(element, "data-brennholt-sheet")) sheet = sheet_number(*text);
  std::optional<std::string> operation;
  if (auto text = svg_attribute(element, "data-brennholt-operation")) operation = std::string(*text);
  else if (auto plain = svg_attribute(element, "data-operation")) operation = std::string(*plain);
  else if (auto role = svg_attribute(element, "data-brennholt-role")) {
    if (*role == "cut-part" || *role == "cut-group") operation = "CUT";
    else if (*role == "groove-part" || *role == "groove-group") operation = "GROOVE";
    else if (*role == "sheet-outline") operation = "SHEET";
  }
  if (!sheet && !operation) return parent_layer;
  const std::size_t underscore = parent_layer.find('_');
  std::string sheet_part = parent_layer.substr(0, underscore);
  if (sheet) {
    char digits[32];
    // Padded to at least three digits; the largest 64-bit number has 20, which the buffer holds.
    std::snprintf(digits, sizeof digits, "S%03llu", static_cast<unsigned long long>(*sheet));
    sheet_part = digits;
  }
  if (!operation) {
    if (underscore == std::string::npos) {
      operation = "CUT";
    } else {
      // The inherited operation ends at the next underscore: "S001_CUT_X" yields "CUT".
      const std::string rest = parent_layer.substr(underscore + 1);
      operation = rest.substr(0, rest.find('_'));
    }
  }
  for (char& c : *operation)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return sheet_part + "_" + *operation;
}

// Geometry in the element's own coordinates, before any transform. The caller must pass one of the
// seven shape names, since whatever matches no branch is read as a polygon or polyline.
std::expected<std::vector<SvgSubpath>, std::string> shape_subpaths(const pugi::xml_node& element, std::string_view name) {
  const auto read = [&](std::string_view attr, double fallback = 0) { return number_attribute(element, attr, fallback); };
  if (name == "path") {
    auto d = svg_attribute(element, "d");
    if (!d) return Refusal("SVG path missing d");
    return parse_svg_path_data(*d);
  }
  if (name == "line") {
    auto x1 = read("x1");
    if (!x1) return Refusal(x1.error());
    auto y1 = read("y1");
    if (!y1) return Refusal(y1.error());
    auto x2 = read("x2");
    if (!x2) return Refusal(x2.error());
    auto y2 = read("y2");
    if (!y2) return Refusal(y2.error());
    return std::vector<SvgSubpath>{{{LineSegment{{*x1, *y1}, {*x2, *y2}}}, false}};
  }
  if (name == "rect") {
    std::array<double, 4> box{};
    const char* names[] = {"x", "y", "width", "height"};
    for (std::size_t i = 0; i < 4; ++i) {
      auto value = read(names[i]);
      if (!value) return Refusal(value.error());
      box[i] = *value;
    }
    const auto [x, y, width, height] = box;
    if (width <= 0 || height <= 0) return Refusal("Invalid SVG rectangle");
    // Each radius stands in for the other when that is missing, so ry is read twice: first as the
    // fallback for rx, then with the clamped rx as its own. In a 10 by 4 rectangle with only ry =
    // 3, rx becomes 3 and ry is cut to 2.
    auto ry = read("ry");
    if (!ry) return Refusal(ry.error());
    auto rx = read("rx", *ry);
    if (!rx) return Refusal(rx.error());
    const double clamped_rx = std::min(*rx, width / 2);
    ry = read("ry", clamped_rx);
    if (!ry) return Refusal(ry.error());
    const double clamped_ry = std::min(*ry, height / 2);
    // Clamping only lowers values, so a negative radius survives to be caught here.
    if (clamped_rx < 0 || clamped_ry < 0) return Refusal("Invalid rectangle corner radius");
    const double a = clamped_rx, b = clamped_ry;
    if (a == 0 || b == 0) return parse_svg_path_data(format_svg_numbers("M{} {}h{}v{}h{}Z", {x, y, width, height, -width}));
    // Starts after the top left corner and runs right, down, left and up, with a quarter ellipse
    // at each corner. A 10 by 6 rectangle with radii 2 and 1 has straight runs of 6, 4, -6 and -4.
    return parse_svg_path_data(format_svg_numbers(
        "M{} {}h{}a{} {} 0 0 1 {} {}v{}a{} {} 0 0 1 {} {}h{}a{} {} 0 0 1 {} {}v{}a{} {} 0 0 1 {} {}Z",
        {x + a, y, width - 2 * a, a, b, a, b, height - 2 * b, a, b, -a, b, 2 * a - width, a, b, -a, -b, 2 * b - height, a,
         b, a, -b}));
  }
  if (name == "circle" || name == "ellipse") {
    auto cx = read("cx");
    if (!cx) return Refusal(cx.error());
    auto cy = read("cy");
    if (!cy) return Refusal(cy.error());
    double rx = 0, ry = 0;
    if (name == "circle") {
      auto r = read("r");
      if (!r) return Refusal(r.error());
      rx = ry = *r;
    } else {
      auto rx_value = read("rx");
      if (!rx_value) return Refusal(rx_value.error());
      auto ry_value = read("ry");
      if (!ry_value) return Refusal(ry_value.error());
      rx = *rx_value;
      ry = *ry_value;
    }
    if (rx <= 0 || ry <= 0) return Refusal("Invalid SVG ellipse radius");
    // One arc over the full turn, marked closed.
    return std::vector<SvgSubpath>{{{ArcSegment{0, 2 * std::numbers::pi, {*cx, *cy}, {rx, 0}, {0, ry}}}, true}};
  }
  // polygon, polyline
  std::vector<double> numbers;
  if (auto points = svg_attribute(element, "points")) {
    auto parsed = parse_svg_number_list(*points);
    if (!parsed) return Refusal(parsed.error());
    numbers = std::move(*parsed);
  }
  // A missing attribute leaves the list empty and is refused here too; two points are the minimum.
  if (numbers.size() < 4 || numbers.size() % 2 != 0) return Refusal("Invalid SVG polygon points");
  std::string data = format_svg_numbers("M{} {}", {numbers[0], numbers[1]});
  for (std::size_t i = 2; i < numbers.size(); i += 2) data += format_svg_numbers("L{} {}", {numbers[i], numbers[i + 1]});
  if (name == "polygon") data += 'Z';
  return parse_svg_path_data(data);
}

// A colour's index is its position plus one, so the order must not change.
constexpr std::array<std::array<int, 3>, 9> kPalette{{
    {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {0, 0, 0}, {128, 128, 128},
    {192, 192, 192},
}};

// The stroke text of the element or its nearest ancestor that has one.
std::optional<std::string_view> stroke_text(pugi::xml_node element) {
  // The style wins over the attribute on the same element, and a nearer element wins over its
  // ancestors. The loop ends at the document node, which is not an element.
  for (; element && element.type() == pugi::node_element; element = element.parent()) {
    if (auto style = svg_attribute(element, "style"))
      if (auto stroke = css_declaration(*style, "stroke", false)) return stroke;
    if (auto stroke = svg_attribute(element, "stroke")) return stroke;
  }
  return std::nullopt;
}

// `first` is the list's size before this shape was added, so earlier entities keep their colours.
// A stroke that is absent or no colour, such as "none", falls back to red on groove layers and
// black elsewhere.
void colour_entities(const pugi::xml_node& element, const std::string& layer, std::vector<DxfEntityRecord>& out,
                     std::size_t first) {
  std::optional<Rgb> colour;
  if (auto text = stroke_text(element)) colour = parse_svg_color(*text);
  if (!colour) colour = layer.ends_with("GROOVE") ? Rgb{255, 0, 0} : Rgb{0, 0, 0};
  const int index = nearest_palette_index(colour->red, colour->green, colour->blue);
  const std::uint32_t true_colour = static_cast<std::uint32_t>(colour->red) << 16 |
                                    static_cast<std::uint32_t>(colour->green) << 8 | colour->blue;
  for (std::size_t i = first; i < out.size(); ++i) {
    out[i].color = index;
    out[i].true_color = true_colour;
  }
}

}  // namespace

std::string_view svg_local_name(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Any namespace prefix is ignored and the first match in document order wins. The view points into
// the XML document, so it must not outlive it; an empty value is still a value, unlike a missing
// attribute.
std::optional<std::string_view> svg_attribute(const pugi::xml_node& element, std::string_view name) {
  for (const pugi::xml_attribute& a : element.attributes())
    if (svg_local_name(a.name()) == name) return std::string_view(a.value());
  return std::nullopt;
}

// Compares squared distances in RGB. The strict comparison keeps the lowest index on a tie: (64,
// 64, 64) is 12288 from both black and grey, and black, index 7, wins.
int nearest_palette_index(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  int best = 1;
  long best_distance = -1;
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    const long dr = red - kPalette[i][0], dg = green - kPalette[i][1], db = blue - kPalette[i][2];
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = static_cast<int>(i) + 1;
    }
  }
  return best;
}

// Handles one node and, for groups, its children. Success without new entities is normal: text
// nodes, comments, hidden elements and definitions are passed over with their subtrees.
std::expected<void, std::string> convert_svg_elements(const pugi::xml_node& element, const Affine2D& parent,
                                                      const std::string& parent_layer,
                                                      std::vector<DxfEntityRecord>& out, int depth) {
  if (depth > kMaxSvgDepth || out.size() > kMaxExportEntities) return Refusal("SVG export complexity limit");
  if (element.type() != pugi::node_element) return {};

  const std::string_view style = svg_attribute(element, "style").value_or("");
  // Tested before the hidden and skipped cases, so these style properties refuse the export even
  // on an element that would draw nothing.
  for (std::string_view property : {"clip-path", "mask", "filter", "transform", "transform-origin"}) {
    auto value = css_declaration(style, property, true);
    if (value && *value != "none") return Refusal("DXF export requires resolved SVG style " + std::string(property));
  }
  if (hidden_by(css_declaration(style, "display", true), css_declaration(style, "visibility", true))) return {};
  const std::string_view name = svg_local_name(element.name());
  for (std::string_view skipped : {"defs", "desc", "title", "style", "metadata"})
    if (name == skipped) return {};
  for (std::string_view refused : {"clip-path", "mask", "filter"}) {
    auto value = svg_attribute(element, refused);
    if (value && *value != "none") return Refusal("DXF export does not support SVG " + std::string(refused));
  }
  if (hidden_by(svg_attribute(element, "display"), svg_attribute(element, "visibility"))) return {};

  Affine2D own = Affine2D::identity();
  if (auto text = svg_attribute(element, "transform")) {
    auto parsed = parse_svg_transform(*text);
    if (!parsed) return Refusal("Invalid SVG transform: " + parsed.error());
    own = *parsed;
  }
  const bool finite = std::isfinite(own.a) && std::isfinite(own.b) && std::isfinite(own.c) && std::isfinite(own.d) &&
                      std::isfinite(own.e) && std::isfinite(own.f);
  // The negated comparison refuses NaN as well. A scale of 0 has determinant 0 and would flatten
  // the shape.
  if (!finite || !(std::abs(own.determinant()) >= 1e-14)) return Refusal("Invalid/singular SVG transform");
  // In SVG a point passes through the element's own transform first and its parent's after, so the
  // arguments are not interchangeable.
  const Affine2D transform = compose_affine(own, parent);
  const std::string layer = layer_of(element, parent_layer);

  // The outermost svg has the document node as parent; an inner one would bring a viewport mapping
  // that this walk does not compute.
  if (name == "svg" && element.parent().type() == pugi::node_element)
    return Refusal("Nested SVG viewport must be resolved before DXF output");
  if (name == "g" || name == "svg") {
    for (const pugi::xml_node& child : element.children())
      if (auto walked = convert_svg_elements(child, transform, layer, out, depth + 1); !walked) return walked;
    return {};
  }
  for (std::string_view shape : {"path", "line", "rect", "circle", "ellipse", "polygon", "polyline"}) {
    if (name != shape) continue;
    auto subpaths = shape_subpaths(element, name);
    if (!subpaths) return Refusal(std::move(subpaths.error()));
    // Must be taken before the conversion appends, as colouring starts from it.
    const std::size_t first = out.size();
    for (const SvgSubpath& subpath : *subpaths)
      if (auto converted = convert_svg_subpath(out, subpath, transform, layer); !converted) return converted;
    colour_entities(element, layer, out, first);
    return {};
  }
  // Unknown elements are refused rather than dropped, so no drawing content goes missing silently.
  return Refusal("DXF export cannot preserve SVG <" + quoted_text(name) + ">; convert to curves first");
}

}  // namespace brennholt::exchange
