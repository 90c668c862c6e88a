/*
 * Draws a layout as a tree of SVG elements in which every item type is defined once and its copies
 * are placed by reference. svg_document_frame rebuilds a layout from a solution's snapshot, has
 * layout_to_svg draw it and wraps the result in a root element with a view box. layout_to_svg
 * derives one stroke unit from the container's outline and hands it to the group builders, so line
 * widths follow the size of the drawing. Groups are added in painting order, later ones over
 * earlier ones. The ids written with the definitions must match the references in the items and
 * optionals groups.
 */
#include "tivver/io/svg/layout_to_svg.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "tivver/collision_detection/hazards/hazard_collector.hpp"
#include "tivver/geometry/float_text.hpp"
#include "tivver/geometry/svg_path.hpp"
#include "tivver/geometry/transformation.hpp"
#include "tivver/io/angle_units.hpp"

namespace tivver::svg {

namespace {

using collision_detection::HazardEntity;
using collision_detection::HazardKind;
using geometry::float_text;

constexpr char kSvgNamespace[] = "http://www.w3.org/2000/svg";
// A frame 100 wide gets a view box 110 wide, 5 more on either side. The extra room also holds the
// caption, which lies outside the container's outline.
constexpr float kViewScale = 1.1f;

// Attribute name and value pairs applied in order to a path or circle.
using Style = std::vector<std::pair<std::string, std::string>>;

// Goes through set, so a style value replaces an attribute of the same name that the element
// already carries.
SvgElement styled(SvgElement e, const Style& style) {
  for (const auto& [name, value] : style) e.set(name, value);
  return e;
}

SvgElement path_element(std::string data, const Style& style) {
  return styled(element("path").set("d", std::move(data)), style);
}

SvgElement circle_element(const geometry::Circle& circle, const Style& style) {
  return styled(element("circle")
                    .set("cx", float_text(circle.center.x))
                    .set("cy", float_text(circle.center.y))
                    .set("r", float_text(circle.radius)),
                style);
}

// SVG viewers commonly show a title child as the tooltip of its parent element.
SvgElement titled(SvgElement e, std::string title) {
  SvgElement t = element("title");
  t.text = std::move(title);
  e.add(std::move(t));
  return e;
}

// Used for the text people read, in titles and the caption; drawn coordinates go through
// float_text instead.
std::string fixed3(float value) { return fmt::format("{:.3f}", value); }

// Values derived once per drawing.
struct Scale {
  geometry::Rect box;  // the container's input outline
  float stroke = 0;    // the stroke unit s
};

// Round caps lengthen each dash by half the stroke width at both ends. With width s/2 a dash of s
// looks 1.5s long and the gap of 2s shrinks to 1.5s, so dashes and gaps appear equal.
Style dashed_style(float s) {
  return {{"fill", "none"},
          {"stroke-width", float_text(s / 2.0f)},
          {"stroke", "black"},
          {"stroke-opacity", "0.3"},
          {"stroke-dasharray", float_text(s) + " " + float_text(2.0f * s)},
          {"stroke-linecap", "round"},
          {"stroke-linejoin", "round"}};
}

Colour item_colour(const layout::Item& item, const SvgDrawOptions& options) {
  if (!item.min_quality) return options.item_fill;
  // at throws for a quality beyond the ten colours of the table, so a minimum quality must lie in
  // 0 to 9.
  const Colour zone = options.quality_zone_colours.at(*item.min_quality);
  const auto mix = [](std::uint8_t a, std::uint8_t b) {
    // The mean of two bytes, with the fraction dropped by the cast: the default zone channel 99
    // and item channel 122 give 110.5, stored as 110.
    const float value = std::clamp(0.5f * a + 0.5f * b, 0.0f, 255.0f);
    return static_cast<std::uint8_t>(value);
  };
  return {mix(zone.red, options.item_fill.red), mix(zone.green, options.item_fill.green),
          mix(zone.blue, options.item_fill.blue)};
}

// The transformation that carries the item's definition (its shape as given) onto its place.
geometry::DTransformation drawn_transformation(const layout::Item& item,
                                               const layout::PlacedItem& placed) {
  // The pre-transform comes first because a placement applies to the internal shape, while the
  // definition is drawn in the coordinates of the shape as given.
  return geometry::d_transformation_compose(item.shape_orig->pre_transform, placed.dt);
}

// SVG applies the rightmost operation first, so the item turns about its origin and is then moved.
// A quarter turn with translation (3, 4) takes the point (1, 0) to (0, 1) and then to (3, 5).
// Swapping the two would rotate the translation as well.
std::string use_transform(const geometry::DTransformation& dt) {
  return fmt::format("translate({} {}), rotate({})", float_text(dt.translation.x),
                     float_text(dt.translation.y), float_text(dt.rotation * kDegreesPerRadian));
}

SvgElement container_group(const layout::Container& container, const Scale& scale,
                           const SvgDrawOptions& options) {
  SvgElement group = element("g").set("id", fmt::format("container_{}", container.id));
  group.add(path_element(geometry::svg_path_data(container.outer_orig->shape),
                         {{"fill", colour_text(options.container_fill)},
                          {"stroke", "black"},
                          {"stroke-width", float_text(2.0f * scale.stroke)}}));
  SvgElement title = element("title");
  title.text = fmt::format("container, id: {}, bbox: [x_min: {}, y_min: {}, x_max: {}, y_max: {}]",
                           container.id, fixed3(scale.box.x_min), fixed3(scale.box.y_min),
                           fixed3(scale.box.x_max), fixed3(scale.box.y_max));
  group.add(std::move(title));
  return group;
}

SvgElement items_group(const layout::Layout& layout, const layout::SPInstance& instance,
                       const Scale& scale, const SvgDrawOptions& options) {
  const float s = scale.stroke;
  SvgElement group = element("g").set("id", "items");
  // The reference points into the group's vector of children, which may reallocate on the next
  // add. All definitions therefore go in before the first placement is added to the group.
  SvgElement& defs = group.add(element("defs"));
  for (const layout::ItemDemand& entry : instance.items) {
    const layout::Item& item = entry.item;
    // The style sits on the definition, so every reference to it is drawn alike. At half opacity
    // two overlapping copies cover the background by 0.75 together, which makes overlaps show up
    // darker.
    const Style item_style{{"fill", colour_text(item_colour(item, options))},
                           {"stroke-width", float_text(s)},
                           {"fill-rule", "nonzero"},
                           {"stroke", "black"},
                           {"fill-opacity", "0.5"}};
    defs.add(element("g").set("id", fmt::format("item_{}", item.id)))
        .add(path_element(geometry::svg_path_data(item.shape_orig->shape), item_style));
    // The internal shape mapped back into the definition's coordinates.
    const geometry::Transformation to_definition = geometry::transformation_inverse(
        geometry::transformation_from_dt(item.shape_orig->pre_transform));
    // Because of this mapping, the transformation that places an item's outline also places its
    // internal shape; optionals_group relies on that when it refers to the cd_shape definitions.
    const geometry::SimplePolygon internal = geometry::transform_clone(*item.shape_cd, to_definition);
    defs.add(element("g").set("id", fmt::format("cd_shape_{}", item.id)))
        .add(path_element(geometry::svg_path_data(internal), dashed_style(s)));
  }
  layout.placed_items().for_each([&](layout::PlacedItemKey, const layout::PlacedItem& placed) {
    // Both the transform and the title are made from this composed value, not from the placement
    // alone, so they agree except for the rounding in the title.
    const geometry::DTransformation drawn =
        drawn_transformation(instance.item(placed.item_id), placed);
    group.add(titled(
        element("use")
            .set("transform", use_transform(drawn))
            .set("href", fmt::format("#item_{}", placed.item_id)),
        fmt::format("item, id: {}, transf: [r: {}°, t: ({}, {})]", placed.item_id,
                    fixed3(drawn.rotation * kDegreesPerRadian), fixed3(drawn.translation.x),
                    fixed3(drawn.translation.y))));
  });
  return group;
}

SvgElement quality_zones_group(const layout::Container& container, const Scale& scale,
                               const SvgDrawOptions& options) {
  const float s = scale.stroke;
  SvgElement group = element("g").set("id", "quality_zones");
  // Counts down so that zones of lower quality are painted last, on top of the higher ones. The
  // test comes before the decrement, which keeps the unsigned index from wrapping: a size of 3
  // visits 2, 1, 0 and a size of 0 visits nothing.
  for (std::size_t q = container.quality_zones.size(); q-- > 0;) {
    const auto& zone = container.quality_zones[q];
    // A quality without a zone has an empty entry; the index is still the quality, so entries
    // cannot be compacted.
    if (!zone) continue;
    const Colour colour = options.quality_zone_colours.at(q);
    // The outline is the fill at half brightness, rounded down: a channel of 99 becomes 49.
    const Colour stroke{static_cast<std::uint8_t>(colour.red / 2),
                        static_cast<std::uint8_t>(colour.green / 2),
                        static_cast<std::uint8_t>(colour.blue / 2)};
    for (const auto& shape : zone->shapes) {
      group.add(titled(path_element(geometry::svg_path_data(*shape),
                                    {{"fill", colour_text(colour)},
                                     {"fill-opacity", "0.50"},
                                     {"stroke", colour_text(stroke)},
                                     {"stroke-width", float_text(2.0f * s)},
                                     {"stroke-opacity", float_text(options.quality_zone_stroke_opacity)},
                                     {"stroke-dasharray", float_text(5.0f * s)},
                                     {"stroke-linecap", "round"},
                                     {"stroke-linejoin", "round"}}),
                       fmt::format("quality zone, q: {}", q)));
    }
  }
  return group;
}

// A deterministic hash of a placed item's hazard identity; of two colliding items only the
// one with the larger hash draws the line between them.
std::uint64_t identity_hash(const HazardEntity& entity) {
  // This is the 64-bit FNV-1a scheme: each byte is xored in before the multiplication, and the
  // product wraps modulo 2^64 as unsigned arithmetic does.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto mix = [&hash](std::uint64_t value) {
    // Bytes are taken by shifting, lowest first, so the result does not depend on the machine's
    // byte order.
    for (int byte = 0; byte < 8; ++byte) {
      hash ^= (value >> (8 * byte)) & 0xFF;
      hash *= 0x100000001b3ULL;
    }
  };
  // Adding +0 turns -0 into +0 and changes nothing else.
  const auto bits = [](float value) { return std::uint64_t{std::bit_cast<std::uint32_t>(value + 0.0f)}; };
  mix(static_cast<std::uint64_t>(entity.kind));
  mix(entity.item_id);
  mix(bits(entity.dt.translation.x));
  mix(bits(entity.dt.translation.y));
  mix(bits(entity.dt.rotation));
  // Packs the key into one value, index in the upper half and version in the lower: index 2 with
  // version 3 gives 0x0000000200000003. The key tells apart two copies of one item that lie at the
  // same place.
  mix((std::uint64_t{entity.placed_item_key.index} << 32) | entity.placed_item_key.version);
  return hash;
}

// Queries the layout once per placed item and marks what its shape hits: a dashed line between the
// poles of two colliding items, or a disc on the pole of an item that meets the exterior. An item
// without collisions adds nothing.
SvgElement collisions_group(const layout::Layout& layout, const Scale& scale,
                            const SvgDrawOptions& options) {
  const float s = scale.stroke;
  const Style line_style{{"stroke", colour_text(options.collision_colour)},
                         {"stroke-opacity", "0.75"},
                         {"stroke-width", float_text(4.0f * s)},
                         {"stroke-dasharray", float_text(4.0f * s) + " " + float_text(8.0f * s)},
                         {"stroke-linecap", "round"},
                         {"stroke-linejoin", "round"}};
  const Style exterior_style{{"fill", colour_text(options.collision_colour)}};
  SvgElement group = element("g").set("id", "collision_lines");
  collision_detection::HazardCollector collector;
  layout.placed_items().for_each([&](layout::PlacedItemKey key, const layout::PlacedItem& placed) {
    // One collector serves all items, so the hazards of the previous item must be dropped first.
    collector.clear();
    layout.cde().collect_poly_collisions(*placed.shape, collector);
    // Used twice: to take the item's own hazard out of the collected ones, and as this side of the
    // hash comparison below.
    const HazardEntity self = HazardEntity::placed_item(placed.item_id, placed.dt, key);
    collector.remove_entity(self);
    const geometry::Point pole = placed.shape->poi().center;
    for (const collision_detection::CollectedHazard& hazard : collector) {
      switch (hazard.entity.kind) {
        case HazardKind::placed_item: {
          // Both items of a colliding pair find each other in their own turn. With hashes 9 and 5
          // the first draws the line and the second skips it, so it appears once. The break leaves
          // only the switch; the remaining hazards are still visited.
          if (identity_hash(hazard.entity) >= identity_hash(self)) break;
          const layout::PlacedItem& other = layout.placed_item(hazard.entity.placed_item_key);
          const std::array<geometry::Point, 2> line{pole, other.shape->poi().center};
          group.add(path_element(geometry::svg_path_data(line), line_style));
          break;
        }
        // Meeting the exterior concerns one item alone, so no pair test is needed here.
        case HazardKind::exterior:
          group.add(circle_element(geometry::Circle{pole, 3.0f * s}, exterior_style));
          break;
        // Hazards of other kinds are logged and get no mark; the drawing carries on.
        default:
          spdlog::warn("unexpected hazard entity");
      }
    }
  });
  return group;
}

SvgElement optionals_group(const layout::Layout& layout, const layout::SPInstance& instance,
                           const Scale& scale, const SvgDrawOptions& options) {
  SvgElement group = element("g").set("id", "optionals");
  // As with the item definitions, this reference is valid only until the next add to the group, so
  // the highlights are completed before the other subgroups follow.
  SvgElement& highlight = group.add(element("g").set("id", "highlight_cd_shapes"));
  layout.placed_items().for_each([&](layout::PlacedItemKey, const layout::PlacedItem& placed) {
    highlight.add(element("use")
                      .set("transform",
                           use_transform(drawn_transformation(instance.item(placed.item_id), placed)))
                      .set("href", fmt::format("#cd_shape_{}", placed.item_id)));
  });
  // The container's collision outline is drawn directly, without a transform, since it is already
  // in the layout's coordinates.
  highlight.add(path_element(geometry::svg_path_data(*layout.container().outer_cd),
                             dashed_style(scale.stroke)));
  group.add(element("g").set("id", "surrogates")).add(element("defs"));
  group.add(collisions_group(layout, scale, options));
  return group;
}

}  // namespace

// Padding to two digits keeps the text at six: 0xD0, 0, 0 gives #D00000, where unpadded digits
// would give #D000.
std::string colour_text(Colour colour) {
  return fmt::format("#{:02X}{:02X}{:02X}", colour.red, colour.green, colour.blue);
}

LayoutDrawing layout_to_svg(const layout::Layout& layout, const layout::SPInstance& instance,
                            const SvgDrawOptions& options, std::string_view title) {
  const layout::Container& container = layout.container();
  const geometry::Rect box = container.outer_orig->shape.bbox();
  const float w = box.width();
  const float h = box.height();
  // The margin is a hundredth of the height on every side.
  const float margin = 0.01f * h;
  const geometry::Rect frame{box.x_min - margin, box.y_min - margin, box.x_max + margin,
                             box.y_max + margin};
  // The smaller side sets the unit, so a long strip does not get coarse lines. A box 200 by 100
  // has a frame 202 by 102, and with the default multiplier 2.5 the unit is 0.255.
  const Scale scale{box, std::fmin(frame.width(), frame.height()) * 0.001f *
                             options.stroke_width_multiplier};
  const float caption_size = std::fmin(w, h);
  const float density = 100.0f * layout.density(instance);

  LayoutDrawing drawing{element("g"), frame};
  SvgElement& group = drawing.group;
  // The container comes first because its fill is opaque and would hide whatever was painted
  // before it.
  group.add(container_group(container, scale, options));
  group.add(items_group(layout, instance, scale, options));
  group.add(quality_zones_group(container, scale, options));
  group.add(optionals_group(layout, instance, scale, options));
  // SVG's y axis points down, so a baseline at a smaller y than the box lies above the container.
  // For a box 200 by 100 the font size is 2.5 and the baseline sits 1.25 above the edge, within
  // the view box.
  SvgElement caption = element("text")
                           .set("x", float_text(box.x_min))
                           .set("y", float_text(box.y_min - 0.0125f * caption_size))
                           .set("font-size", float_text(0.025f * caption_size))
                           .set("font-family", "monospace")
                           .set("font-weight", "500");
  caption.text = fmt::format("h: {} | w: {} | d: {}% | {}", fixed3(h), fixed3(w), fixed3(density),
                             title);
  group.add(std::move(caption));
  return drawing;
}

SvgElement svg_document_frame(const layout::SPSolution& solution,
                              const layout::SPInstance& instance, const SvgDrawOptions& options,
                              std::string_view title) {
  // The drawing needs a live layout, whose collision engine answers the queries for the collision
  // marks, so the snapshot is restored into a local one. It can go out of scope on return because
  // the elements hold their own strings.
  layout::Layout layout(solution.layout_snapshot.container);
  layout.restore(solution.layout_snapshot);
  LayoutDrawing drawing = layout_to_svg(layout, instance, options, title);
  const geometry::Rect view = geometry::scale(drawing.frame, kViewScale);
  // A view box lists left, top, width and height, not two corners. No width or height attribute is
  // set, so the viewer chooses the displayed size.
  SvgElement root = element("svg")
                        .set("xmlns", kSvgNamespace)
                        .set("viewBox", fmt::format("{} {} {} {}", float_text(view.x_min),
                                                    float_text(view.y_min), float_text(view.width()),
                                                    float_text(view.height())));
  root.add(std::move(drawing.group));
  return root;
}

}  // namespace tivver::svg
