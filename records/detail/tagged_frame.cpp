// The frame of a tagged record. When the tag is the object's first key, the frame becomes
// the variant's record frame as soon as the tag's value is read; otherwise the record is
// held whole as JSON until its end, since the tag came after keys it governs.

#include <optional>

#include "records/tagged_record.hpp"

namespace brennholt::models::detail {
namespace {

// Mark for ObjectState::current: the value to come is the tag, given first.
constexpr std::ptrdiff_t kLeadingTag = -3;

const TaggedLayout& tagged_of(const Frame& frame) { return *static_cast<const TaggedLayout*>(frame.info); }

// The index of the variant a tag names: by name, or by position where the layout takes
// numbered tags; nullopt once the reader has been given the error.
std::optional<std::size_t> variant_of_tag(RecordReader& reader, const TaggedLayout& layout, const JsonScalar& tag) {
  const bool integer = tag.kind == JsonScalar::Kind::integer || tag.kind == JsonScalar::Kind::unsigned_integer;
  if (layout.index_tags && integer) {
    if (tag.kind == JsonScalar::Kind::unsigned_integer && tag.unsigned_integer < layout.names.size())
      return static_cast<std::size_t>(tag.unsigned_integer);
    reader.reject(invalid_value(describe_found(tag),
                                join_text({"variant index 0 <= i < ", std::to_string(layout.names.size())})));
    return std::nullopt;
  }
  if (tag.kind != JsonScalar::Kind::string) {
    reader.reject(invalid_type(describe_found(tag), kExpectString));
    return std::nullopt;
  }
  for (std::size_t i = 0; i < layout.names.size(); ++i)
    if (layout.names[i] == *tag.string) return i;
  reader.reject(unknown_variant(*tag.string, layout.expected_names));
  return std::nullopt;
}

// The variant named by the leading tag takes over the object.
bool read_leading_tag(RecordReader& reader, Frame& frame, JsonScalar& value) {
  const TaggedLayout& layout = tagged_of(frame);
  const auto index = variant_of_tag(reader, layout, value);
  if (!index) return false;
  const RecordLayout* record_layout = nullptr;
  void* record = layout.emplace_variant(*index, frame.target, &record_layout);
  continue_as_record_object(reader, frame, *record_layout, record);
  return true;
}

bool leading_tag_pending(RecordReader& reader, const Frame& frame) {
  return !reader.state(frame).held.is_array() && reader.state(frame).current == kLeadingTag;
}

nlohmann::json& next_slot(RecordReader& reader, Frame& frame) {
  ObjectState& state = reader.state(frame);
  if (state.held.is_array()) return state.held.emplace_back();
  return *state.collect_target;
}

bool read_tagged(RecordReader& reader, Frame& frame) {
  const TaggedLayout& layout = tagged_of(frame);
  nlohmann::json& held = reader.state(frame).held;
  nlohmann::json tag;
  if (held.is_array()) {
    if (held.empty())
      return reader.reject(invalid_length(0, join_text({"`", layout.tag_key, "` and its variant's values"})));
    tag = std::move(held.front());
    held.erase(held.begin());
  } else {
    auto found = held.find(layout.tag_key);
    if (found == held.end()) return reader.reject(missing_field(layout.tag_key));
    tag = std::move(*found);
    held.erase(found);
  }
  std::string name;
  JsonScalar scalar;
  if (tag.is_number_unsigned()) {
    scalar.kind = JsonScalar::Kind::unsigned_integer;
    scalar.unsigned_integer = tag.get<std::uint64_t>();
  } else if (tag.is_number_integer()) {
    scalar.kind = JsonScalar::Kind::integer;
    scalar.integer = tag.get<std::int64_t>();
  } else if (tag.is_string()) {
    name = tag.get<std::string>();
    scalar.kind = JsonScalar::Kind::string;
    scalar.string = &name;
  } else {
    return reader.reject(invalid_type(describe_found(tag), kExpectString));
  }
  const auto index = variant_of_tag(reader, layout, scalar);
  if (!index) return false;
  if (auto error = layout.read_variant(*index, held, frame.target)) return reader.reject(std::move(*error));
  return true;
}

const FrameOps kTaggedFrame{
    .scalar = [](RecordReader& reader, Frame& frame, JsonScalar& value) {
      if (leading_tag_pending(reader, frame)) return read_leading_tag(reader, frame, value);
      assign_json_scalar(next_slot(reader, frame), value);
      return true;
    },
    .begin_array = [](RecordReader& reader, Frame& frame) {
      if (leading_tag_pending(reader, frame)) return reader.reject(invalid_type(kFoundSequence, kExpectString));
      begin_json_array(reader, &next_slot(reader, frame));
      return true;
    },
    .begin_object = [](RecordReader& reader, Frame& frame) {
      if (leading_tag_pending(reader, frame)) return reader.reject(invalid_type(kFoundMap, kExpectString));
      begin_json_object(reader, &next_slot(reader, frame));
      return true;
    },
    .key = [](RecordReader& reader, Frame& frame, std::string& name) {
      ObjectState& state = reader.state(frame);
      if (state.keys++ == 0 && name == tagged_of(frame).tag_key) {
        state.current = kLeadingTag;
        return;
      }
      state.collect_target = &state.held[name];
    },
    .end = read_tagged,
    .catch_failure = nullptr,
};

}  // namespace

void begin_tagged(RecordReader& reader, const TaggedLayout& layout, void* target, bool array) {
  ObjectState& state = reader.push_object(kTaggedFrame, target, &layout);
  state.held = array ? nlohmann::json::array() : nlohmann::json::object();
}

}  // namespace brennholt::models::detail
