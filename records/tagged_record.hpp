#pragma once
// A record tagged by one of its keys: the tag's value names the variant, and the other
// keys are read as that variant's record. The tag is looked at first. In the array form
// the tag comes first, followed by the variant's values in its declaration order.
//
// An object whose first key is the tag is read as it streams in: its other keys go
// straight to the variant's record, so that large variants (rasters) build no JSON tree.
// Otherwise the object is held whole until the tag is known.
//
//   struct Request { std::variant<Hosts, Candidates> variant; };
//   const TaggedLayout& tagged_layout(std::type_identity<Request>) {
//     static const TaggedLayout layout =
//         describe_tagged_record<Request, &Request::variant>("Request", "mode", {"hosts", "candidates"});
//     return layout;
//   }

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "records/record_fields.hpp"

namespace brennholt::models {

struct TaggedLayout {
  std::string type_text;  // "struct Request"
  std::string_view tag_key;
  std::vector<std::string_view> names;
  std::string expected_names;
  bool index_tags = false;  // the tag may also be the variant's index 0, 1, ...
  // Reads variant `index` from `values` (an object without the tag, or an array).
  std::optional<std::string> (*read_variant)(std::size_t index, const nlohmann::json& values, void* target);
  // Makes variant `index` the record's value; answers it with its layout.
  void* (*emplace_variant)(std::size_t index, void* target, const RecordLayout** layout);
  void (*write)(JsonWriter& writer, const TaggedLayout& layout, const void* source);
};

namespace detail {
void begin_tagged(RecordReader& reader, const TaggedLayout& layout, void* target, bool array);

template <class T, auto Member, std::size_t Index>
std::optional<std::string> read_alternative(const nlohmann::json& values, T* target) {
  auto& alternative = (target->*Member).template emplace<Index>();
  using Alternative = std::remove_reference_t<decltype(alternative)>;
  return RecordReader::read(values, kind_ops<RecordOf<Alternative>>, &alternative);
}

template <class T, auto Member, std::size_t Index>
void* emplace_alternative(T* target, const RecordLayout** layout) {
  auto& alternative = (target->*Member).template emplace<Index>();
  using Alternative = std::remove_reference_t<decltype(alternative)>;
  *layout = &RecordOf<Alternative>::layout();
  return &alternative;
}
}  // namespace detail

// `index_tags`: the tag may also be given as the variant's index instead of its name.
template <class T, auto Member>
TaggedLayout describe_tagged_record(std::string_view name, std::string_view tag_key,
                                    std::initializer_list<std::string_view> names, bool index_tags = false) {
  using Variant = MemberType<Member>;
  TaggedLayout layout;
  layout.type_text = join_text({"struct ", name});
  layout.tag_key = tag_key;
  layout.names.assign(names.begin(), names.end());
  layout.expected_names = expected_names(layout.names);
  layout.index_tags = index_tags;
  layout.read_variant = [](std::size_t index, const nlohmann::json& values,
                           void* target) -> std::optional<std::string> {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      std::optional<std::string> error;
      ((index == I ? (error = detail::read_alternative<T, Member, I>(values, static_cast<T*>(target)), true)
                   : false) ||
       ...);
      return error;
    }(std::make_index_sequence<std::variant_size_v<Variant>>{});
  };
  layout.emplace_variant = [](std::size_t index, void* target, const RecordLayout** record) -> void* {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      void* alternative = nullptr;
      ((index == I ? (alternative = detail::emplace_alternative<T, Member, I>(static_cast<T*>(target), record), true)
                   : false) ||
       ...);
      return alternative;
    }(std::make_index_sequence<std::variant_size_v<Variant>>{});
  };
  layout.write = [](JsonWriter& writer, const TaggedLayout& self, const void* source) {
    const Variant& variant = static_cast<const T*>(source)->*Member;
    writer.begin_object();
    writer.key(self.tag_key);
    writer.string(self.names.at(variant.index()));
    std::visit(
        [&](const auto& alternative) {
          using Alternative = std::decay_t<decltype(alternative)>;
          detail::write_record_members(writer, RecordOf<Alternative>::layout(), &alternative);
        },
        variant);
    writer.end_object();
  };
  return layout;
}

template <class T>
struct TaggedOf {
  using value_type = T;
  static const TaggedLayout& layout() { return tagged_layout(std::type_identity<T>{}); }
  static std::string_view expected() { return layout().type_text; }
  static bool scalar(RecordReader& reader, T*, JsonScalar& value) {
    return reader.reject(invalid_type(describe_found(value), expected()));
  }
  static bool begin_object(RecordReader& reader, T* target) {
    detail::begin_tagged(reader, layout(), target, false);
    return true;
  }
  static bool begin_array(RecordReader& reader, T* target) {
    detail::begin_tagged(reader, layout(), target, true);
    return true;
  }
  static void write(JsonWriter& writer, const T& value) { layout().write(writer, layout(), &value); }
  static bool is_unset(const T&) { return false; }
};

template <class T>
concept TaggedRecord = requires { tagged_layout(std::type_identity<T>{}); };
template <TaggedRecord T>
struct DefaultKindOf<T> {
  using type = TaggedOf<T>;
};

}  // namespace brennholt::models
