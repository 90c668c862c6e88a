#pragma once
// The description of one record: its name, its keys in declaration order with their kinds
// and presence, and what it does with keys it does not declare. Records describe
// themselves once (see record_fields.hpp); the one reader and the one writer follow it.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/detail/reader_core.hpp"

namespace brennholt::models {

// How a key may be left out.
enum class Presence {
  required,   // absent: "missing field"; in the array form a value must stand in its place
  optional,   // absent or null: unset; in the array form a value (null allowed) must stand there
  defaulted,  // absent: the member's default; may be left off the end of the array form
};

// What a record does with a key it does not declare.
enum class Strictness {
  strict,      // refuses it: "unknown field"
  lenient,     // skips it with its value
  collecting,  // keeps it, unread, in a JSON object of its own; reads only from objects
};

struct FieldInfo {
  std::string_view key;
  Presence presence = Presence::required;
  bool omit_when_unset = false;  // written without the key when the value is unset
  const detail::KindOps* kind = nullptr;
  void* (*locate)(void* record) = nullptr;
};

struct RecordLayout {
  std::string name;
  Strictness strictness = Strictness::strict;
  std::vector<FieldInfo> fields;
  void* (*locate_collected)(void* record) = nullptr;  // collecting records only
  std::string type_text;      // "struct Request"
  std::string count_text;     // "struct Request with 6 elements"
  std::string expected_keys;  // "one of `a`, `b`, `c`"

  // Position of `key` in `fields`, or -1.
  std::ptrdiff_t find(std::string_view key) const;
};

RecordLayout make_record_layout(std::string_view name, Strictness strictness, std::vector<FieldInfo> fields,
                                void* (*locate_collected)(void*) = nullptr);

// An enumeration read from its name, as a string or as {"name": null}.
struct EnumLayout {
  std::vector<std::string_view> names;
  void (*assign)(void* target, std::size_t index) = nullptr;
  std::string expected_names;

  std::ptrdiff_t find(std::string_view name) const;
};

EnumLayout make_enum_layout(std::span<const std::string_view> names, void (*assign)(void*, std::size_t));

namespace detail {
void begin_record_object(RecordReader& reader, const RecordLayout& layout, void* record);
// The open object of `frame`, none of whose keys was taken yet, is read on as `record`.
void continue_as_record_object(RecordReader& reader, Frame& frame, const RecordLayout& layout, void* record);
void begin_record_array(RecordReader& reader, const RecordLayout& layout, void* record);
void write_record_fields(JsonWriter& writer, const RecordLayout& layout, const void* record);
// The keys and values only, inside an object the caller opened.
void write_record_members(JsonWriter& writer, const RecordLayout& layout, const void* record);
void begin_enum_object(RecordReader& reader, const EnumLayout& layout, void* target);
void begin_json_array(RecordReader& reader, nlohmann::json* target);
void begin_json_object(RecordReader& reader, nlohmann::json* target);
void assign_json_scalar(nlohmann::json& target, JsonScalar& value);
void begin_json_array(RecordReader& reader, nlohmann::ordered_json* target);
void begin_json_object(RecordReader& reader, nlohmann::ordered_json* target);
void assign_json_scalar(nlohmann::ordered_json& target, JsonScalar& value);
}  // namespace detail

}  // namespace brennholt::models
