#pragma once
// Reading one key of a record the page sent, whatever the record's shape.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brennholt::corel::detail {

// The value of `key` when `record` is an object that has it, else nullptr.
inline const nlohmann::ordered_json* find_member(const nlohmann::ordered_json& record, std::string_view key) {
  if (!record.is_object()) return nullptr;
  const auto found = record.find(key);
  return found == record.end() ? nullptr : &*found;
}

// The value when it is a JSON integer of at least 0.
inline std::optional<std::uint64_t> non_negative_integer(const nlohmann::ordered_json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

// The text of `key` when it is a string, else the empty text.
inline std::string text_member(const nlohmann::ordered_json& record, std::string_view key) {
  const nlohmann::ordered_json* value = find_member(record, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace brennholt::corel::detail
