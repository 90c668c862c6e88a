/*
 * Builds instance and solution records from JSON text. The text is first parsed into a flat tape
 * of entries, which a RecordReader then walks by entry index. Tables pair a key and a required
 * flag with a function that stores that key's value; these functions call the readers of nested
 * records, so control runs from the two public functions at the end down to points and numbers.
 * Items and output documents take one key out by hand before the rest goes through a table. An
 * error travels up as text, and no record is returned with it.
 */
#include "tivver/io/detail/json_tape.hpp"
#include "tivver/io/detail/record_reader.hpp"
#include "tivver/io/instance_json.hpp"

#include <array>

namespace tivver {
namespace {

using detail::Field;
using detail::JsonKind;
using detail::Member;
using detail::Read;
using detail::RecordReader;

// The position of a name is the variant number that read_shape_tag returns and read_shape_data
// switches on, so a change of order here must be matched in the cases there and in the error texts
// that list the names and the limit 4.
constexpr std::array<std::string_view, 4> kShapeVariants = {"rectangle", "simple_polygon",
                                                            "polygon", "multi_polygon"};
constexpr std::string_view kExpectShape = "adjacently tagged enum ExtShape";
constexpr std::string_view kExpectVariant = "variant identifier";

// Stores a read value into a record field, or passes the error on.
template <class T>
Read<void> store(Read<T> value, T& field) {
  // On an error the field keeps the value it had; only the text moves on to the caller.
  if (!value) return std::unexpected(std::move(value.error()));
  field = std::move(*value);
  return {};
}

// ---- polygons and shapes ----------------------------------------------------------------

const std::array<Field<ExtPolygon>, 2> kPolygonFields = {{
    {"outer", true,
     [](const RecordReader& r, ExtPolygon& p, std::uint32_t v) {
       return store(r.read_point_list(v), p.outer);
     }},
    {"inner", false,
     [](const RecordReader& r, ExtPolygon& p, std::uint32_t v) {
       // Each hole is a point list of its own, read by the same function as the outer ring.
       return store(r.read_sequence<std::vector<ExtPoint>>(
                        v, [&r](std::uint32_t e) { return r.read_point_list(e); }),
                    p.inner);
     }},
}};

// Serves both the `polygon` shape and the elements of a `multi_polygon`, so a change of form here
// affects both.
Read<ExtPolygon> read_polygon(const RecordReader& reader, std::uint32_t index) {
  ExtPolygon polygon;
  // The array form may leave out the holes.
  if (auto read = reader.read_struct<ExtPolygon>(index, "ExtPolygon", kPolygonFields, 1, polygon);
      !read) {
    return std::unexpected(std::move(read.error()));
  }
  return polygon;
}

// Only the number kind is settled here; whether the sizes make sense is left to the import. The
// table is used through read_fields alone, so a rectangle is read from its keys and not by
// position.
const std::array<Field<ExtRectangle>, 4> kRectangleFields = {{
    {"x_min", true,
     [](const RecordReader& r, ExtRectangle& x, std::uint32_t v) {
       return store(r.read_f32(v), x.x_min);
     }},
    {"y_min", true,
     [](const RecordReader& r, ExtRectangle& x, std::uint32_t v) {
       return store(r.read_f32(v), x.y_min);
     }},
    {"width", true,
     [](const RecordReader& r, ExtRectangle& x, std::uint32_t v) {
       return store(r.read_f32(v), x.width);
     }},
    {"height", true,
     [](const RecordReader& r, ExtRectangle& x, std::uint32_t v) {
       return store(r.read_f32(v), x.height);
     }},
}};

// The tag names the variant by its text or by its index.
Read<std::size_t> read_shape_tag(const RecordReader& reader, std::uint32_t index) {
  const auto& tag = reader.entry(index);
  if (tag.kind == JsonKind::string) {
    const auto name = reader.read_string(index);
    // The comparison is exact, so case matters: "polygon" gives 2, while "Polygon" is an unknown
    // variant.
    for (std::size_t v = 0; v < kShapeVariants.size(); ++v) {
      if (kShapeVariants[v] == *name) return v;
    }
    return std::unexpected("unknown variant `" + *name +
                           "`, expected one of `rectangle`, `simple_polygon`, `polygon`, "
                           "`multi_polygon`" +
                           reader.where(tag.position));
  }
  // The number 2 means the same as "polygon", and 4 is refused as out of range. What
  // non_negative_integer turns down falls through to the type error below.
  if (auto number = reader.non_negative_integer(index)) {
    if (*number < kShapeVariants.size()) return static_cast<std::size_t>(*number);
    return std::unexpected(reader.invalid_value(index, "variant index 0 <= i < 4"));
  }
  return std::unexpected(reader.invalid_type(index, kExpectVariant));
}

// Expects a variant number from read_shape_tag, so below 4; that is why the default case can stand
// for 3, the multi-polygon.
Read<ExtShape> read_shape_data(const RecordReader& reader, std::size_t variant,
                               std::uint32_t index) {
  switch (variant) {
    case 0: {
      const std::string_view expected = "struct variant ExtShape::Rectangle";
      // The kind must be checked before members() is asked for the keys. An array such as [0, 0,
      // 5, 5] is refused here.
      if (reader.entry(index).kind != JsonKind::object) {
        return std::unexpected(reader.invalid_type(index, expected));
      }
      ExtRectangle rectangle;
      const auto given = reader.members(index);
      if (auto read = reader.read_fields<ExtRectangle>(given, reader.entry(index).end_position,
                                                       kRectangleFields, rectangle);
          !read) {
        return std::unexpected(std::move(read.error()));
      }
      return rectangle;
    }
    case 1: {
      // The data of a simple polygon is the bare point list, with no object around it; the wrapper
      // type only tells it apart from the other variants.
      auto points = reader.read_point_list(index);
      if (!points) return std::unexpected(std::move(points.error()));
      return ExtSimplePolygon{std::move(*points)};
    }
    case 2: {
      auto polygon = read_polygon(reader, index);
      if (!polygon) return std::unexpected(std::move(polygon.error()));
      return std::move(*polygon);
    }
    default: {
      auto polygons = reader.read_sequence<ExtPolygon>(
          index, [&reader](std::uint32_t e) { return read_polygon(reader, e); });
      if (!polygons) return std::unexpected(std::move(polygons.error()));
      return ExtMultiPolygon{std::move(*polygons)};
    }
  }
}

// {"type": tag, "data": content} in either order, or [tag, content].
Read<ExtShape> read_shape(const RecordReader& reader, std::uint32_t index) {
  const auto& shape = reader.entry(index);
  if (shape.kind == JsonKind::array) {
    // For example, [] and ["polygon"] get the length error, while ["circle"] gets the unknown
    // variant error although its length is wrong too.
    if (shape.count != 2) {
      // Report what reading in order would meet first: a bad tag, then the length.
      if (shape.count >= 1) {
        if (auto tag = read_shape_tag(reader, index + 1); !tag) return std::unexpected(tag.error());
      }
      return std::unexpected(reader.invalid_length(
          shape.count, std::string(kExpectShape) + " with 2 elements", shape.end_position));
    }
    // Children follow their parent on the tape, so the tag sits at index + 1. The content starts
    // where the tag's entry ends, which is what `end` gives.
    const auto tag = read_shape_tag(reader, index + 1);
    if (!tag) return std::unexpected(tag.error());
    return read_shape_data(reader, *tag, reader.entry(index + 1).end);
  }
  if (shape.kind != JsonKind::object) {
    return std::unexpected(reader.invalid_type(index, kExpectShape));
  }

  // The data cannot be read before the variant is known, and it may come first in the text. The
  // loop therefore only notes its index, and the content is read once both keys are found. As a
  // result, a duplicate or missing key is reported before any error inside the data.
  std::optional<std::size_t> variant;
  std::optional<std::uint32_t> data;
  for (const Member& member : reader.members(index)) {
    if (member.key == "type") {
      if (variant) return std::unexpected(reader.duplicate_field("type", member.position));
      auto tag = read_shape_tag(reader, member.value);
      if (!tag) return std::unexpected(tag.error());
      variant = *tag;
    } else if (member.key == "data") {
      if (data) return std::unexpected(reader.duplicate_field("data", member.position));
      data = member.value;
    }
  }
  // With both keys absent, as in {}, the error names `type`.
  if (!variant) return std::unexpected(reader.missing_field("type", shape.end_position));
  if (!data) return std::unexpected(reader.missing_field("data", shape.end_position));
  return read_shape_data(reader, *variant, *data);
}

// ---- items and instances ---------------------------------------------------------------

const std::array<Field<ExtItem>, 4> kItemFields = {{
    {"id", true,
     [](const RecordReader& r, ExtItem& i, std::uint32_t v) { return store(r.read_u64(v), i.id); }},
    {"allowed_orientations", false,
     [](const RecordReader& r, ExtItem& i, std::uint32_t v) -> Read<void> {
       // An explicit null ends in the same state as a key left out, an empty optional. A list that
       // is read sets the optional, so "no list" and "a list without angles" stay distinct.
       if (r.entry(v).kind == JsonKind::null) {
         i.allowed_orientations.reset();
         return {};
       }
       auto angles = r.read_sequence<float>(v, [&r](std::uint32_t e) { return r.read_f32(e); });
       if (!angles) return std::unexpected(std::move(angles.error()));
       i.allowed_orientations = std::move(*angles);
       return {};
     }},
    {"shape", true,
     [](const RecordReader& r, ExtItem& i, std::uint32_t v) {
       return store(read_shape(r, v), i.shape);
     }},
    {"min_quality", false,
     [](const RecordReader& r, ExtItem& i, std::uint32_t v) -> Read<void> {
       // Null has to be caught before the number is read, since it stands for an item without a
       // quality demand and is not an error.
       if (r.entry(v).kind == JsonKind::null) {
         i.min_quality.reset();
         return {};
       }
       auto quality = r.read_machine_word(v);
       if (!quality) return std::unexpected(std::move(quality.error()));
       i.min_quality = *quality;
       return {};
     }},
}};

// An item is read in two layers: `demand` straight from the object, then the item proper
// from the keys set aside, so errors in `demand` come first.
Read<ExtItem> read_item(const RecordReader& reader, std::uint32_t index) {
  const auto& object = reader.entry(index);
  // Only the object form is accepted, because the split into two layers works on keys; an array
  // has none.
  if (object.kind != JsonKind::object) {
    return std::unexpected(reader.invalid_type(index, "struct ExtItem"));
  }
  ExtItem item;
  bool has_demand = false;
  // Keeps the other members in document order, undefined keys included; read_fields decides what
  // to do with them.
  std::vector<Member> set_aside;
  for (const Member& member : reader.members(index)) {
    if (member.key != "demand") {
      set_aside.push_back(member);
      continue;
    }
    // The first `demand` has been read by the time a second one is met, so a bad value in the
    // first is reported in place of the duplicate.
    if (has_demand) return std::unexpected(reader.duplicate_field("demand", member.position));
    has_demand = true;
    if (auto read = store(reader.read_u64(member.value), item.demand); !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  // This comes before the table is consulted: an item {} is refused for its missing `demand`, not
  // for its missing `id`.
  if (!has_demand) return std::unexpected(reader.missing_field("demand", object.end_position));
  if (auto read = reader.read_fields<ExtItem>(set_aside, object.end_position, kItemFields, item);
      !read) {
    return std::unexpected(std::move(read.error()));
  }
  return item;
}

// Shared by both public readers: read_ext_instance applies it to the root entry, read_ext_output
// to the root's keys without `solution`. A field added here therefore appears in both documents.
const std::array<Field<ExtSPInstance>, 3> kInstanceFields = {{
    {"name", true,
     [](const RecordReader& r, ExtSPInstance& i, std::uint32_t v) {
       return store(r.read_string(v), i.name);
     }},
    {"items", true,
     [](const RecordReader& r, ExtSPInstance& i, std::uint32_t v) {
       return store(r.read_sequence<ExtItem>(v, [&r](std::uint32_t e) { return read_item(r, e); }),
                    i.items);
     }},
    {"strip_height", true,
     [](const RecordReader& r, ExtSPInstance& i, std::uint32_t v) {
       return store(r.read_f32(v), i.strip_height);
     }},
}};

// ---- solutions -------------------------------------------------------------------------

const std::array<Field<ExtTransformation>, 2> kTransformationFields = {{
    {"rotation", true,
     [](const RecordReader& r, ExtTransformation& t, std::uint32_t v) {
       // The angle is stored as given, with no change of unit.
       return store(r.read_f32(v), t.rotation);
     }},
    {"translation", true,
     [](const RecordReader& r, ExtTransformation& t, std::uint32_t v) {
       return store(r.read_point(v), t.translation);
     }},
}};

// Names the transformation table in its second function, so it has to stand below it; the same
// order holds for the layout and solution tables further down.
const std::array<Field<ExtPlacedItem>, 2> kPlacedItemFields = {{
    {"item_id", true,
     [](const RecordReader& r, ExtPlacedItem& p, std::uint32_t v) {
       return store(r.read_u64(v), p.item_id);
     }},
    {"transformation", true,
     [](const RecordReader& r, ExtPlacedItem& p, std::uint32_t v) {
       // Reads straight into the nested record and returns the outcome itself, so store is not
       // needed.
       return r.read_struct<ExtTransformation>(v, "ExtTransformation", kTransformationFields, 2,
                                               p.transformation);
     }},
}};

// The 2 passed on equals the number of fields: unlike a polygon, whose holes may be left out, a
// placed item in array form needs both elements.
Read<ExtPlacedItem> read_placed_item(const RecordReader& reader, std::uint32_t index) {
  ExtPlacedItem placed;
  auto read =
      reader.read_struct<ExtPlacedItem>(index, "ExtPlacedItem", kPlacedItemFields, 2, placed);
  if (!read) return std::unexpected(std::move(read.error()));
  return placed;
}

const std::array<Field<ExtLayout>, 3> kLayoutFields = {{
    {"container_id", true,
     [](const RecordReader& r, ExtLayout& l, std::uint32_t v) {
       return store(r.read_u64(v), l.container_id);
     }},
    {"placed_items", true,
     [](const RecordReader& r, ExtLayout& l, std::uint32_t v) {
       return store(r.read_sequence<ExtPlacedItem>(
                        v, [&r](std::uint32_t e) { return read_placed_item(r, e); }),
                    l.placed_items);
     }},
    {"density", true,
     [](const RecordReader& r, ExtLayout& l, std::uint32_t v) {
       // Taken from the document and not computed from the placed items.
       return store(r.read_f32(v), l.density);
     }},
}};

// The density here and the one in the layout are separate fields, read independently and not
// compared.
const std::array<Field<ExtSPSolution>, 4> kSolutionFields = {{
    {"strip_width", true,
     [](const RecordReader& r, ExtSPSolution& s, std::uint32_t v) {
       return store(r.read_f32(v), s.strip_width);
     }},
    {"layout", true,
     [](const RecordReader& r, ExtSPSolution& s, std::uint32_t v) {
       return r.read_struct<ExtLayout>(v, "ExtLayout", kLayoutFields, 3, s.layout);
     }},
    {"density", true,
     [](const RecordReader& r, ExtSPSolution& s, std::uint32_t v) {
       return store(r.read_f32(v), s.density);
     }},
    {"run_time_sec", true,
     [](const RecordReader& r, ExtSPSolution& s, std::uint32_t v) {
       return store(r.read_u64(v), s.run_time_sec);
     }},
}};

}  // namespace

std::expected<ExtSPInstance, std::string> read_ext_instance(std::string_view text) {
  // The whole text is parsed before any record is looked at, so a syntax error near the end is
  // reported ahead of a wrong field near the start.
  auto tape = detail::parse_json_tape(text);
  if (!tape) return std::unexpected(std::move(tape.error()));
  const RecordReader reader(*tape);
  ExtSPInstance instance;
  // Entry 0 is the root of the document. All 3 fields are needed in the array form as well.
  if (auto read =
          reader.read_struct<ExtSPInstance>(0, "ExtSPInstance", kInstanceFields, 3, instance);
      !read) {
    return std::unexpected(std::move(read.error()));
  }
  return instance;
}

// An output document is read in two layers like an item: `solution` first, then the
// instance from the keys set aside. Only the object form is accepted.
std::expected<ExtSPOutput, std::string> read_ext_output(std::string_view text) {
  auto tape = detail::parse_json_tape(text);
  if (!tape) return std::unexpected(std::move(tape.error()));
  const RecordReader reader(*tape);
  // The instance's keys lie beside `solution` in the root object, not in an object of their own,
  // which is why the members are sorted by hand.
  const auto& object = reader.entry(0);
  if (object.kind != JsonKind::object) {
    return std::unexpected(reader.invalid_type(0, "struct ExtSPOutput"));
  }
  ExtSPOutput output;
  bool has_solution = false;
  std::vector<Member> set_aside;
  for (const Member& member : reader.members(0)) {
    if (member.key != "solution") {
      set_aside.push_back(member);
      continue;
    }
    // Checked before the value is read, so a second solution can never overwrite parts of the
    // first.
    if (has_solution) return std::unexpected(reader.duplicate_field("solution", member.position));
    has_solution = true;
    // Read on sight, while the other keys wait. With a bad `name` at the top and a bad `solution`
    // at the bottom, the error is the one in `solution`.
    if (auto read = reader.read_struct<ExtSPSolution>(member.value, "ExtSPSolution",
                                                      kSolutionFields, 4, output.solution);
        !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  if (!has_solution) return std::unexpected(reader.missing_field("solution", object.end_position));
  // The keys set aside fill the instance inside the output, and a missing one is reported at the
  // end of the root object.
  if (auto read = reader.read_fields<ExtSPInstance>(set_aside, object.end_position, kInstanceFields,
                                                    output.instance);
      !read) {
    return std::unexpected(std::move(read.error()));
  }
  return output;
}

}  // namespace tivver
