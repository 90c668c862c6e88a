// Frames of records, enumerations and held JSON values, and the record writer's loop.

#include <algorithm>

#include "records/found_value.hpp"
#include "records/json_writer.hpp"
#include "records/record_layout.hpp"

namespace brennholt::models {

// Answers -1 for an undeclared key, which object_key then handles by the layout's strictness.
std::ptrdiff_t RecordLayout::find(std::string_view key) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].key == key) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

// Works out the error texts once for the layout. count_text is built from type_text, so that comes
// first: "FinishMetric" with three fields gives "struct FinishMetric with 3 elements".
RecordLayout make_record_layout(std::string_view name, Strictness strictness, std::vector<FieldInfo> fields,
                                void* (*locate_collected)(void*)) {
  RecordLayout layout;
  layout.name = name;
  layout.strictness = strictness;
  layout.fields = std::move(fields);
  layout.locate_collected = locate_collected;
  layout.type_text = join_text({"struct ", layout.name});
  const std::size_t count = layout.fields.size();
  layout.count_text =
      join_text({layout.type_text, " with ", std::to_string(count), count == 1 ? " element" : " elements"});
  std::vector<std::string_view> keys;
  for (const FieldInfo& field : layout.fields) keys.push_back(field.key);
  layout.expected_keys = expected_names(keys);
  return layout;
}

std::ptrdiff_t EnumLayout::find(std::string_view name) const {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

EnumLayout make_enum_layout(std::span<const std::string_view> names, void (*assign)(void*, std::size_t)) {
  EnumLayout layout;
  layout.names.assign(names.begin(), names.end());
  layout.assign = assign;
  layout.expected_names = expected_names(names);
  return layout;
}

namespace detail {
namespace {

// Marks for ObjectState::current.
constexpr std::ptrdiff_t kSkipValue = -1;
// Marks are negative so that none equals a field index; object_catch tells them apart by the sign.
constexpr std::ptrdiff_t kCollectValue = -2;

const RecordLayout& layout_of(const Frame& frame) { return *static_cast<const RecordLayout*>(frame.info); }

// --- A record read from an object ---------------------------------------------------

bool object_scalar(RecordReader& reader, Frame& frame, JsonScalar& value) {
  ObjectState& state = reader.state(frame);
  if (state.current == kSkipValue) return true;
  if (state.current == kCollectValue) {
    assign_json_scalar(*state.collect_target, value);
    return true;
  }
  const FieldInfo& field = layout_of(frame).fields[static_cast<std::size_t>(state.current)];
  return field.kind->scalar(reader, field.locate(frame.target), value);
}

bool object_begin(RecordReader& reader, Frame& frame, bool array) {
  ObjectState& state = reader.state(frame);
  if (state.current == kSkipValue) {
    reader.skip_value();
    return true;
  }
  if (state.current == kCollectValue) {
    if (array) begin_json_array(reader, state.collect_target);
    else begin_json_object(reader, state.collect_target);
    return true;
  }
  const FieldInfo& field = layout_of(frame).fields[static_cast<std::size_t>(state.current)];
  // The target is located first, since beginning a value may push a frame. Frames and object
  // states sit in vectors that can then move, so `frame` and `state` must not be used after the
  // call.
  void* target = field.locate(frame.target);
  return array ? field.kind->begin_array(reader, target) : field.kind->begin_object(reader, target);
}

// Sets `current` to say what becomes of the value that follows: a field index, or a mark to skip
// or collect it. An undeclared key is not reported until object_end can compare the failures.
void object_key(RecordReader& reader, Frame& frame, std::string& key) {
  ObjectState& state = reader.state(frame);
  const RecordLayout& layout = layout_of(frame);
  const std::ptrdiff_t index = layout.find(key);
  if (index >= 0) {
    // A repeated key counts with its last value: forget what an earlier one did.
    state.current = index;
    // Bit i stands for field i, so the field at index 3 sets the value 8. A shift by 64 or more is
    // undefined, so the index must stay below 64.
    state.seen |= std::uint64_t{1} << index;
    std::erase_if(state.field_errors, [&](const auto& failure) {
      return failure.first == static_cast<std::size_t>(index);
    });
    return;
  }
  switch (layout.strictness) {
    case Strictness::strict:
      // Keeps the smallest undeclared key: "zeta" and then "beta" leaves "beta". The flag is
      // needed because an empty string is a legal JSON key and would look like no key at all.
      if (!state.has_unknown || key < state.first_unknown) {
        state.has_unknown = true;
        state.first_unknown = key;
      }
      state.current = kSkipValue;
      return;
    case Strictness::lenient:
      state.current = kSkipValue;
      return;
    case Strictness::collecting: {
      // Needs a layout whose locate_collected is set. Indexing a null JSON value turns it into an
      // object, so the first collected key creates it; a repeated key finds its old slot, which
      // the new value overwrites.
      auto& collected = *static_cast<nlohmann::json*>(layout.locate_collected(frame.target));
      state.collect_target = &collected[key];
      state.current = kCollectValue;
      return;
    }
  }
}

// Files the error under the field being read, so that the object goes on and its later keys are
// still looked at.
void object_catch(RecordReader& reader, Frame& frame, std::string& error) {
  ObjectState& state = reader.state(frame);
  // Skipped and collected values never fail; only declared keys keep failures.
  if (state.current >= 0) state.field_errors.emplace_back(static_cast<std::size_t>(state.current), std::move(error));
}

// Reports failures of keys that came, smallest key first, and then required keys that did not
// come, in declaration order. With an undeclared "beta" and a failed "alpha", the error of "alpha"
// is given and missing keys go unmentioned.
bool object_end(RecordReader& reader, Frame& frame) {
  ObjectState& state = reader.state(frame);
  const RecordLayout& layout = layout_of(frame);
  // The failure a visit in byte order of the keys meets first.
  std::string_view first_key;
  std::string* first_error = nullptr;
  std::string unknown_error;
  if (state.has_unknown) {
    first_key = state.first_unknown;
    unknown_error = unknown_field(state.first_unknown, layout.expected_keys);
    first_error = &unknown_error;
  }
  for (auto& [field, error] : state.field_errors) {
    const std::string_view key = layout.fields[field].key;
    if (!first_error || key < first_key) {
      first_key = key;
      first_error = &error;
    }
  }
  if (first_error) return reader.reject(std::move(*first_error));
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    // object_key sets the bit when the key arrives, whatever becomes of its value. A key that is
    // not required and did not come leaves its member as it was before the read.
    if (layout.fields[i].presence == Presence::required && !(state.seen & (std::uint64_t{1} << i)))
      return reader.reject(missing_field(layout.fields[i].key));
  }
  return true;
}

const FrameOps kRecordObjectFrame{
    .scalar = object_scalar,
    .begin_array = [](RecordReader& reader, Frame& frame) { return object_begin(reader, frame, true); },
    .begin_object = [](RecordReader& reader, Frame& frame) { return object_begin(reader, frame, false); },
    .key = object_key,
    .end = object_end,
    .catch_failure = object_catch,
};

// --- A record read from an array of its values in declaration order ------------------

bool array_scalar(RecordReader& reader, Frame& frame, JsonScalar& value) {
  // Counts before the range check, so that surplus values are included: five values for three
  // fields give array_end a count of 5.
  const std::size_t index = frame.count++;
  const RecordLayout& layout = layout_of(frame);
  if (index >= layout.fields.size()) return true;  // counted for the length error
  const FieldInfo& field = layout.fields[index];
  return field.kind->scalar(reader, field.locate(frame.target), value);
}

bool array_begin(RecordReader& reader, Frame& frame, bool array) {
  const std::size_t index = frame.count++;
  const RecordLayout& layout = layout_of(frame);
  if (index >= layout.fields.size()) {
    reader.skip_value();
    return true;
  }
  const FieldInfo& field = layout.fields[index];
  void* target = field.locate(frame.target);
  return array ? field.kind->begin_array(reader, target) : field.kind->begin_object(reader, target);
}

bool array_end(RecordReader& reader, Frame& frame) {
  const RecordLayout& layout = layout_of(frame);
  const std::size_t count = frame.count;
  if (count > layout.fields.size()) return reader.reject(invalid_length(count, kExpectFewerElements));
  // Only defaulted keys may be left off the end; report the first place that needed a value.
  for (std::size_t i = count; i < layout.fields.size(); ++i) {
    // The length reported is the place, not the count: one value for a required, a defaulted and a
    // required field gives 2. Any field that is not defaulted must be given here, whereas
    // object_end insists just on required ones.
    if (layout.fields[i].presence != Presence::defaulted) return reader.reject(invalid_length(i, layout.count_text));
  }
  return true;
}

// Arrays have no key events, so `key` is null. Without catch_failure, a bad element fails the
// whole record instead of being kept for comparison.
const FrameOps kRecordArrayFrame{
    .scalar = array_scalar,
    .begin_array = [](RecordReader& reader, Frame& frame) { return array_begin(reader, frame, true); },
    .begin_object = [](RecordReader& reader, Frame& frame) { return array_begin(reader, frame, false); },
    .key = nullptr,
    .end = array_end,
    .catch_failure = nullptr,
};

// --- An enumeration given as {"name": null} ----------------------------------------

const EnumLayout& enum_of(const Frame& frame) { return *static_cast<const EnumLayout*>(frame.info); }

// Judges the object at its end, so that errors come in a fixed order: number of keys, unknown
// name, then a value that is not null. Thus {"a": 1, "b": null} is rejected for its two keys, not
// for the 1.
const FrameOps kEnumObjectFrame{
    .scalar = [](RecordReader& reader, Frame& frame, JsonScalar& value) {
      ObjectState& state = reader.state(frame);
      if (state.keys == 1 && value.kind != JsonScalar::Kind::null) state.value_found = describe_found(value);
      return true;
    },
    .begin_array = [](RecordReader& reader, Frame& frame) {
      ObjectState& state = reader.state(frame);
      if (state.keys == 1) state.value_found = kFoundSequence;
      reader.skip_value();
      return true;
    },
    .begin_object = [](RecordReader& reader, Frame& frame) {
      ObjectState& state = reader.state(frame);
      if (state.keys == 1) state.value_found = kFoundMap;
      reader.skip_value();
      return true;
    },
    .key = [](RecordReader& reader, Frame& frame, std::string& name) {
      ObjectState& state = reader.state(frame);
      if (++state.keys == 1) state.name = std::move(name);
    },
    .end = [](RecordReader& reader, Frame& frame) {
      ObjectState& state = reader.state(frame);
      const EnumLayout& layout = enum_of(frame);
      // Also catches the empty object, with a count of 0, and a name given twice, with a count of
      // 2.
      if (state.keys != 1) return reader.reject(invalid_value(kFoundMap, kExpectSingleKeyMap));
      const std::ptrdiff_t index = layout.find(state.name);
      if (index < 0) return reader.reject(unknown_variant(state.name, layout.expected_names));
      if (!state.value_found.empty()) return reader.reject(invalid_type(state.value_found, kExpectNull));
      layout.assign(frame.target, static_cast<std::size_t>(index));
      return true;
    },
    .catch_failure = nullptr,
};

// --- JSON values held unread ----------------------------------------------------------
// One frame per JSON type: `nlohmann::json` (keys sorted) and `nlohmann::ordered_json`
// (keys in the order of the text).

template <class Json>
Json& json_of(const Frame& frame) {
  return *static_cast<Json*>(frame.target);
}

// The slot of the next value of an open JSON array or object.
template <class Json>
Json& next_json_slot(Frame& frame) {
  // An array grows by one null element for the value at hand. Growth can move earlier elements,
  // but a nested value is complete before its parent takes the next, so no open frame points to
  // them. An object's slot was stored by the key event.
  Json& node = json_of<Json>(frame);
  if (node.is_array()) return node.emplace_back();
  return *static_cast<Json*>(const_cast<void*>(frame.info));
}

template <class Json>
const FrameOps kJsonFrame{
    .scalar = [](RecordReader&, Frame& frame, JsonScalar& value) {
      assign_json_scalar(next_json_slot<Json>(frame), value);
      return true;
    },
    .begin_array = [](RecordReader& reader, Frame& frame) {
      begin_json_array(reader, &next_json_slot<Json>(frame));
      return true;
    },
    .begin_object = [](RecordReader& reader, Frame& frame) {
      begin_json_object(reader, &next_json_slot<Json>(frame));
      return true;
    },
    // Nodes keep their place while the value is read, so the slot of the key's value can
    // wait in `info`; a repeated key finds its first slot and takes the last value.
    .key = [](RecordReader&, Frame& frame, std::string& name) { frame.info = &json_of<Json>(frame)[name]; },
    .end = [](RecordReader&, Frame&) { return true; },
    .catch_failure = nullptr,
};

template <class Json>
void assign_scalar(Json& target, JsonScalar& value) {
  switch (value.kind) {
    case JsonScalar::Kind::null:
      target = nullptr;
      return;
    case JsonScalar::Kind::boolean:
      target = value.boolean;
      return;
    case JsonScalar::Kind::integer:
      target = value.integer;
      return;
    case JsonScalar::Kind::unsigned_integer:
      target = value.unsigned_integer;
      return;
    case JsonScalar::Kind::floating:
      target = value.floating;
      return;
    case JsonScalar::Kind::string:
      target = std::move(*value.string);
      return;
  }
}

}  // namespace

// The frame keeps the layout's address, so the layout must outlive the read. A failed read may
// leave the record partly filled.
void begin_record_object(RecordReader& reader, const RecordLayout& layout, void* record) {
  reader.push_object(kRecordObjectFrame, record, &layout);
}

// Converts the open object's frame instead of pushing one, because the text brings a single end
// for this object. The frame must come from push_object, as its ObjectState is reused; the reset
// drops the key count, the mark and any held JSON.
void continue_as_record_object(RecordReader& reader, Frame& frame, const RecordLayout& layout, void* record) {
  reader.state(frame) = ObjectState{};
  frame.ops = &kRecordObjectFrame;
  frame.target = record;
  frame.info = &layout;
}

// Uses push, not push_object: the array handlers keep their place in Frame::count and must not ask
// for an ObjectState.
void begin_record_array(RecordReader& reader, const RecordLayout& layout, void* record) {
  reader.push(kRecordArrayFrame, record, &layout);
}

void begin_enum_object(RecordReader& reader, const EnumLayout& layout, void* target) {
  reader.push_object(kEnumObjectFrame, target, &layout);
}

// The target must be an array before the first event, as next_json_slot decides by the node's type
// whether to append. The assignment also clears what an earlier value of a repeated key left.
void begin_json_array(RecordReader& reader, nlohmann::json* target) {
  *target = nlohmann::json::array();
  reader.push(kJsonFrame<nlohmann::json>, target, nullptr);
}

void begin_json_object(RecordReader& reader, nlohmann::json* target) {
  *target = nlohmann::json::object();
  reader.push(kJsonFrame<nlohmann::json>, target, nullptr);
}

void begin_json_array(RecordReader& reader, nlohmann::ordered_json* target) {
  *target = nlohmann::ordered_json::array();
  reader.push(kJsonFrame<nlohmann::ordered_json>, target, nullptr);
}

void begin_json_object(RecordReader& reader, nlohmann::ordered_json* target) {
  *target = nlohmann::ordered_json::object();
  reader.push(kJsonFrame<nlohmann::ordered_json>, target, nullptr);
}

void assign_json_scalar(nlohmann::json& target, JsonScalar& value) { assign_scalar(target, value); }
void assign_json_scalar(nlohmann::ordered_json& target, JsonScalar& value) { assign_scalar(target, value); }

// Writes members without braces, so the caller must have begun the object and may add members of
// its own. The const_cast serves `locate`, which takes a plain pointer; the value is then handed
// on as const.
void write_record_members(JsonWriter& writer, const RecordLayout& layout, const void* record) {
  for (const FieldInfo& field : layout.fields) {
    const void* value = field.locate(const_cast<void*>(record));
    if (field.omit_when_unset && field.kind->is_unset(value)) continue;
    writer.key(field.key);
    field.kind->write(writer, value);
  }
  // A collecting record writes the keys it kept after its own, in byte order.
  if (layout.locate_collected) {
    const auto& kept = *static_cast<const nlohmann::json*>(layout.locate_collected(const_cast<void*>(record)));
    // The kept JSON can still be null when no undeclared key was read; then nothing is added.
    if (!kept.is_object()) return;
    for (const auto& [key, value] : kept.items()) {
      writer.key(key);
      writer.json(value);
    }
  }
}

void write_record_fields(JsonWriter& writer, const RecordLayout& layout, const void* record) {
  writer.begin_object();
  write_record_members(writer, layout, record);
  writer.end_object();
}

}  // namespace detail
}  // namespace brennholt::models
