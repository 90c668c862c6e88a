#pragma once
// The one reader of command records. Reads one JSON value (text, or an already parsed
// value) into a record or any other value of a record kind, or gives the one error text.
//
// Objects: keys matched exactly; the failure reported is that of the key first in byte
// order; a repeated key counts with its last value; after all keys, the first missing
// required key in declaration order. Records also read from an array of their values in
// declaration order. Arrays and objects nested deeper than RecordReader::kMaxDepth fail.
// The text is streamed: no JSON tree is built except for values a record holds unread.

#include <concepts>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records/value_kinds.hpp"

namespace brennholt::models {

// The nesting bound of every read and its error text, for readers that bound nesting themselves.
inline constexpr std::size_t kMaxReadDepth = detail::RecordReader::kMaxDepth;
inline std::string read_depth_error() { return detail::RecordReader::depth_error(); }

template <class T, class Kind = DefaultKind<T>>
std::expected<T, std::string> read_value(std::string_view json_text) {
  T value{};
  if (auto error = detail::RecordReader::read(json_text, kind_ops<Kind>, &value)) return std::unexpected(*error);
  return value;
}

// From a parsed value (say, an element of a list held unread). Only an nlohmann::json
// itself matches, so that text never converts to a JSON string here.
template <class T, class Kind = DefaultKind<T>, std::same_as<nlohmann::json> Json>
std::expected<T, std::string> read_value(const Json& json) {
  T value{};
  if (auto error = detail::RecordReader::read(json, kind_ops<Kind>, &value)) return std::unexpected(*error);
  return value;
}

// A record (or a tagged record) from its JSON text.
template <class R>
std::expected<R, std::string> read_record(std::string_view json_text) {
  return read_value<R, DefaultKind<R>>(json_text);
}

template <class R, std::same_as<nlohmann::json> Json>
std::expected<R, std::string> read_record(const Json& json) {
  return read_value<R, DefaultKind<R>, Json>(json);
}

// The record of one command argument from its JSON text, failing with the text the
// command answers: "invalid args `request` for command `native_tube_pack`: ...".
template <class R>
std::expected<R, std::string> read_argument(std::string_view command, std::string_view key,
                                            std::string_view json_text) {
  auto record = read_record<R>(json_text);
  if (!record) return std::unexpected(invalid_argument(key, command, record.error()));
  return record;
}

}  // namespace brennholt::models
