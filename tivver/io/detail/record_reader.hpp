#pragma once

#include "tivver/io/detail/json_tape.hpp"
#include "tivver/io/ext_instance.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads typed values out of a JSON tape with the engine's strict rules and error texts.
namespace tivver::detail {

template <class T>
using Read = std::expected<T, std::string>;

inline constexpr std::string_view kExpectU64 = "an unsigned 64-bit integer";
inline constexpr std::string_view kExpectMachineWord = "an unsigned machine-word integer";
inline constexpr std::string_view kExpectF32 = "a 32-bit float";
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectPoint = "a tuple of size 2";

// One object member: its key, the tape index of its value and where the key was read.
struct Member {
  std::string_view key;
  std::uint32_t value = 0;
  std::size_t position = 0;
};

class RecordReader;

// One field of a record: its name, whether it must be given, and how its value is read
// into the record.
template <class Record>
struct Field {
  std::string_view name;
  bool required = true;
  Read<void> (*read)(const RecordReader&, Record&, std::uint32_t value) = nullptr;
};

class RecordReader {
 public:
  explicit RecordReader(const JsonTape& tape) : tape_(tape) {}

  const JsonEntry& entry(std::uint32_t index) const { return tape_.entries[index]; }
  std::string where(std::size_t position) const { return tape_.where(position); }

  // How an error names the value found: `null`, `integer `5``, `sequence`, ...
  std::string describe(std::uint32_t index) const;
  std::string invalid_type(std::uint32_t index, std::string_view expected) const;
  std::string invalid_value(std::uint32_t index, std::string_view expected) const;
  std::string invalid_length(std::size_t found, std::string_view expected,
                             std::size_t position) const;
  std::string missing_field(std::string_view name, std::size_t position) const;
  std::string duplicate_field(std::string_view name, std::size_t position) const;

  // The integer value of an unsigned integer or of -0.
  std::optional<std::uint64_t> non_negative_integer(std::uint32_t index) const;

  Read<std::uint64_t> read_u64(std::uint32_t index) const;
  Read<std::size_t> read_machine_word(std::uint32_t index) const;
  Read<float> read_f32(std::uint32_t index) const;
  Read<std::string> read_string(std::uint32_t index) const;
  Read<ExtPoint> read_point(std::uint32_t index) const;
  Read<std::vector<ExtPoint>> read_point_list(std::uint32_t index) const;

  template <class T, class ReadElement>
  Read<std::vector<T>> read_sequence(std::uint32_t index, ReadElement read_element) const {
    const JsonEntry& list = entry(index);
    if (list.kind != JsonKind::array) return std::unexpected(invalid_type(index, kExpectSequence));
    std::vector<T> values;
    values.reserve(list.count);
    for (std::uint32_t element = index + 1; element < list.end; element = entry(element).end) {
      auto value = read_element(element);
      if (!value) return std::unexpected(std::move(value.error()));
      values.push_back(std::move(*value));
    }
    return values;
  }

  std::vector<Member> members(std::uint32_t object_index) const;

  // Reads the defined fields among `members` in document order: a field given twice is a
  // duplicate, a required field not given is missing (reported at `end_position`), and any
  // other key is skipped.
  template <class Record>
  Read<void> read_fields(std::span<const Member> given, std::size_t end_position,
                         std::span<const Field<Record>> fields, Record& record) const {
    std::vector<bool> seen(fields.size(), false);
    for (const Member& member : given) {
      for (std::size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].name != member.key) continue;
        if (seen[f]) return std::unexpected(duplicate_field(member.key, member.position));
        seen[f] = true;
        if (auto read = fields[f].read(*this, record, member.value); !read) return read;
        break;
      }
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (fields[f].required && !seen[f]) {
        return std::unexpected(missing_field(fields[f].name, end_position));
      }
    }
    return {};
  }

  // A record given as an object, or as an array of its field values in field order with at
  // least `min_elements` and at most all of them.
  template <class Record>
  Read<void> read_struct(std::uint32_t index, std::string_view record_name,
                         std::span<const Field<Record>> fields, std::size_t min_elements,
                         Record& record) const {
    const JsonEntry& value = entry(index);
    const std::string expected = "struct " + std::string(record_name);
    if (value.kind == JsonKind::object) {
      const auto given = members(index);
      return read_fields<Record>(given, value.end_position, fields, record);
    }
    if (value.kind != JsonKind::array) return std::unexpected(invalid_type(index, expected));
    std::size_t f = 0;
    for (std::uint32_t element = index + 1; element < value.end && f < fields.size();
         element = entry(element).end, ++f) {
      if (auto read = fields[f].read(*this, record, element); !read) return read;
    }
    if (value.count < min_elements || value.count > fields.size()) {
      return std::unexpected(invalid_length(
          value.count, expected + " with " + std::to_string(fields.size()) + " elements",
          value.end_position));
    }
    return {};
  }

 private:
  const JsonTape& tape_;
};

}  // namespace tivver::detail
