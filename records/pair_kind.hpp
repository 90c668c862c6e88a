#pragma once
// A struct of two values read from, and written as, the JSON array [first, second]. Unlike
// a general fixed-length array, an array of any other length is refused naming "an array
// of length 2", too long or too short alike.

#include <string>
#include <string_view>

#include "records/value_kinds.hpp"

namespace brennholt::models {

namespace detail {

template <class T, class ElementKind, auto First, auto Second>
inline constexpr FrameOps kPairFrame{
    .scalar = [](RecordReader& reader, Frame& frame, JsonScalar& value) {
      const std::size_t index = frame.count++;
      if (index >= 2) return true;  // counted for the length error
      T& pair = *static_cast<T*>(frame.target);
      return ElementKind::scalar(reader, index == 0 ? &(pair.*First) : &(pair.*Second), value);
    },
    .begin_array = [](RecordReader& reader, Frame& frame) {
      if (frame.count++ < 2) return reader.reject(invalid_type(kFoundSequence, ElementKind::expected()));
      reader.skip_value();
      return true;
    },
    .begin_object = [](RecordReader& reader, Frame& frame) {
      if (frame.count++ < 2) return reader.reject(invalid_type(kFoundMap, ElementKind::expected()));
      reader.skip_value();
      return true;
    },
    .key = nullptr,
    .end = [](RecordReader& reader, Frame& frame) {
      if (frame.count == 2) return true;
      return reader.reject(invalid_length(frame.count, array_length_text(2)));
    },
    .catch_failure = nullptr,
};

}  // namespace detail

template <class T, class ElementKind, auto First, auto Second>
struct PairKind {
  using value_type = T;
  static std::string_view expected() {
    static const std::string text = array_length_text(2);
    return text;
  }
  static bool scalar(RecordReader& reader, T*, JsonScalar& value) {
    return reader.reject(invalid_type(describe_found(value), expected()));
  }
  static bool begin_array(RecordReader& reader, T* target) {
    reader.push(detail::kPairFrame<T, ElementKind, First, Second>, target, nullptr);
    return true;
  }
  static bool begin_object(RecordReader& reader, T*) { return reader.reject(invalid_type(kFoundMap, expected())); }
  static void write(JsonWriter& writer, const T& pair) {
    writer.begin_array();
    ElementKind::write(writer, pair.*First);
    ElementKind::write(writer, pair.*Second);
    writer.end_array();
  }
  static bool is_unset(const T&) { return false; }
};

}  // namespace brennholt::models
