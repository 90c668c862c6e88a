#pragma once
// The one writer of result records: compact JSON, keys in declaration order, unset
// optionals written null or left out as each record declares, floats in their shortest
// round-trip text with ".0" when whole, values that are not finite as null.

#include <string>

#include "records/value_kinds.hpp"

namespace brennholt::models {

template <class T, class Kind = DefaultKind<T>>
void write_value(JsonWriter& writer, const T& value) {
  Kind::write(writer, value);
}

template <class T, class Kind = DefaultKind<T>>
std::string write_json(const T& value) {
  JsonWriter writer;
  Kind::write(writer, value);
  return writer.take();
}

// A result record as the JSON text the command answers.
template <class R>
std::string write_record(const R& record) {
  return write_json(record);
}

}  // namespace brennholt::models
