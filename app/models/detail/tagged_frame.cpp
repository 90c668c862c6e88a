// The frame of a tagged record: the record is held whole as JSON until its end, since the
// tag may come after the keys it governs.

#include "app/models/tagged_record.hpp"

namespace brennholt::models::detail {
namespace {

// The cast holds only for frames whose info is a TaggedLayout, which is what begin_tagged hands
// over when it pushes one.
const TaggedLayout& tagged_of(const Frame& frame) { return *static_cast<const TaggedLayout*>(frame.info); }

// A held array grows by one element for each value; a held object uses the slot its last key
// opened, so the key handler must have run before the value arrives.
nlohmann::json& next_slot(RecordReader& reader, Frame& frame) {
  ObjectState& state = reader.state(frame);
  if (state.held.is_array()) return state.held.emplace_back();
  return *state.collect_target;
}

// Takes the tag out of the held value and gives the rest to the matching variant. With the tag
// "x", the array ["x", 1, 2] leaves [1, 2]; in an object the tag's member is erased, so the
// variant's reader does not meet it as a key of its own.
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
    // Moved out before the erase, which destroys the member and invalidates the iterator.
    tag = std::move(*found);
    held.erase(found);
  }
  if (!tag.is_string()) return reader.reject(invalid_type(describe_found(tag), kExpectString));
  const std::string& name = tag.get_ref<const std::string&>();
  for (std::size_t i = 0; i < layout.names.size(); ++i) {
    if (layout.names[i] != name) continue;
    if (auto error = layout.read_variant(i, held, frame.target)) return reader.reject(std::move(*error));
    return true;
  }
  return reader.reject(unknown_variant(name, layout.expected_names));
}

const FrameOps kTaggedFrame{
    .scalar = [](RecordReader& reader, Frame& frame, JsonScalar& value) {
      assign_json_scalar(next_slot(reader, frame), value);
      return true;
    },
    .begin_array = [](RecordReader& reader, Frame& frame) {
      begin_json_array(reader, &next_slot(reader, frame));
      return true;
    },
    .begin_object = [](RecordReader& reader, Frame& frame) {
      begin_json_object(reader, &next_slot(reader, frame));
      return true;
    },
    .key = [](RecordReader& reader, Frame& frame, std::string& name) {
      // A repeated key leads back to the same slot, not to a second one.
      ObjectState& state = reader.state(frame);
      state.collect_target = &state.held[name];
    },
    .end = read_tagged,
    .catch_failure = nullptr,
};

}  // namespace

// The kind of the empty value chosen here is what next_slot and read_tagged later go by.
void begin_tagged(RecordReader& reader, const TaggedLayout& layout, void* target, bool array) {
  ObjectState& state = reader.push_object(kTaggedFrame, target, &layout);
  state.held = array ? nlohmann::json::array() : nlohmann::json::object();
}

}  // namespace brennholt::models::detail
