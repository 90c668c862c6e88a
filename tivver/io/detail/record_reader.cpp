/*
 * Turns entries of a JSON tape into typed values, or into an error text that says what was found,
 * what was expected and where. The value readers look at an entry's kind first and build their
 * errors from describe() and the tape's where(). Arrays and objects are walked by jumping from one
 * value's index to its `end`, which passes over anything nested inside. The reader keeps only a
 * reference to the tape, so the tape must outlive it, and an index must lie within the entries
 * because lookups do not check it.
 */
#include "tivver/io/detail/record_reader.hpp"

#include <bit>

namespace tivver::detail {

std::string RecordReader::describe(std::uint32_t index) const {
  const JsonEntry& value = entry(index);
  switch (value.kind) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case JsonKind::unsigned_integer:
      return "integer `" + std::to_string(value.number_bits) + "`";
    case JsonKind::signed_integer:
      // The entry stores the two's complement bits; printed without the cast, -5 would come out as
      // 18446744073709551611.
      return "integer `" + std::to_string(std::bit_cast<std::int64_t>(value.number_bits)) + "`";
    case JsonKind::floating:
      return "floating point `" + std::string(tape_.text(value)) + "`";
    case JsonKind::string:
    case JsonKind::key:
      return "string \"" + std::string(tape_.text(value)) + "\"";
    case JsonKind::array:
      return "sequence";
    case JsonKind::object:
      return "map";
  }
  // The switch handles each enumerator, so this is reached only by a kind outside the enumeration.
  return "value";
}

std::string RecordReader::invalid_type(std::uint32_t index, std::string_view expected) const {
  return "invalid type: " + describe(index) + ", expected " + std::string(expected) +
         where(entry(index).position);
}

std::string RecordReader::invalid_value(std::uint32_t index, std::string_view expected) const {
  return "invalid value: " + describe(index) + ", expected " + std::string(expected) +
         where(entry(index).position);
}

// Takes a position instead of an index because callers report a wrong length at the container's
// closing bracket, not at its opening.
std::string RecordReader::invalid_length(std::size_t found, std::string_view expected,
                                         std::size_t position) const {
  return "invalid length " + std::to_string(found) + ", expected " + std::string(expected) +
         where(position);
}

std::string RecordReader::missing_field(std::string_view name, std::size_t position) const {
  return "missing field `" + std::string(name) + "`" + where(position);
}

std::string RecordReader::duplicate_field(std::string_view name, std::size_t position) const {
  return "duplicate field `" + std::string(name) + "`" + where(position);
}

std::optional<std::uint64_t> RecordReader::non_negative_integer(std::uint32_t index) const {
  const JsonEntry& value = entry(index);
  if (value.kind == JsonKind::unsigned_integer) return value.number_bits;
  // The tape files -0 as a signed integer, so it is accepted here as 0. Other negative integers
  // give nullopt, as does 5.0, which is a floating entry.
  if (value.kind == JsonKind::signed_integer &&
      std::bit_cast<std::int64_t>(value.number_bits) == 0) {
    return 0;
  }
  return std::nullopt;
}

Read<std::uint64_t> RecordReader::read_u64(std::uint32_t index) const {
  if (auto value = non_negative_integer(index)) return *value;
  // A signed integer left at this point is below zero: the right type with a value out of range.
  // An integer too large for 64 bits is a floating entry and is reported as a wrong type instead.
  if (entry(index).kind == JsonKind::signed_integer) {
    return std::unexpected(invalid_value(index, kExpectU64));
  }
  return std::unexpected(invalid_type(index, kExpectU64));
}

Read<std::size_t> RecordReader::read_machine_word(std::uint32_t index) const {
  static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "a 64-bit machine word");
  if (auto value = non_negative_integer(index)) return static_cast<std::size_t>(*value);
  if (entry(index).kind == JsonKind::signed_integer) {
    return std::unexpected(invalid_value(index, kExpectMachineWord));
  }
  return std::unexpected(invalid_type(index, kExpectMachineWord));
}

Read<float> RecordReader::read_f32(std::uint32_t index) const {
  const JsonEntry& value = entry(index);
  switch (value.kind) {
    case JsonKind::unsigned_integer:
      // Integers above 2^24 may have no exact float: 16777217 becomes 16777216, without an error.
      return static_cast<float>(value.number_bits);
    case JsonKind::signed_integer: {
      const auto integer = std::bit_cast<std::int64_t>(value.number_bits);
      // Only "-0" reads as the signed zero 0; it keeps its sign.
      return integer == 0 ? -0.0f : static_cast<float>(integer);
    }
    case JsonKind::floating:
      return JsonTape::nearest_float(value);
    default:
      return std::unexpected(invalid_type(index, kExpectF32));
  }
}

Read<std::string> RecordReader::read_string(std::uint32_t index) const {
  const JsonEntry& value = entry(index);
  if (value.kind != JsonKind::string) return std::unexpected(invalid_type(index, kExpectString));
  return std::string(tape_.text(value));
}

Read<ExtPoint> RecordReader::read_point(std::uint32_t index) const {
  const JsonEntry& value = entry(index);
  if (value.kind != JsonKind::array) return std::unexpected(invalid_type(index, kExpectPoint));
  ExtPoint point;
  float* coordinates[] = {&point.x, &point.y};
  std::size_t read = 0;
  // Reads two coordinates at most and leaves the length check for later, so a bad coordinate is
  // reported before a bad length: [1, "a", 3] names the string, while [1, 2, 3] gives invalid
  // length 3.
  for (std::uint32_t element = index + 1; element < value.end && read < 2;
       element = entry(element).end, ++read) {
    auto coordinate = read_f32(element);
    if (!coordinate) return std::unexpected(std::move(coordinate.error()));
    *coordinates[read] = *coordinate;
  }
  if (value.count != 2) {
    return std::unexpected(invalid_length(value.count, kExpectPoint, value.end_position));
  }
  return point;
}

Read<std::vector<ExtPoint>> RecordReader::read_point_list(std::uint32_t index) const {
  return read_sequence<ExtPoint>(index,
                                 [this](std::uint32_t element) { return read_point(element); });
}

// The index must be that of an object, as the kind is not checked here. The returned keys are
// views into the tape's pool, and repeated keys stay in the list for read_fields() to judge.
std::vector<Member> RecordReader::members(std::uint32_t object_index) const {
  const JsonEntry& object = entry(object_index);
  std::vector<Member> result;
  result.reserve(object.count);
  // A value follows its key directly, and its `end` is the next key. For {"a":[1,2],"b":3} the
  // keys are at 1 and 5: the array at 2 ends at 5, past its two elements.
  for (std::uint32_t key = object_index + 1; key < object.end; key = entry(key + 1).end) {
    result.push_back(Member{tape_.text(entry(key)), key + 1, entry(key).position});
  }
  return result;
}

}  // namespace tivver::detail
