#pragma once

// Test helper: checks of the log's time stamps without std::regex.

#include <cctype>
#include <string_view>

namespace tivver::testing {

// "YYYY-MM-DDTHH:MM:SS" with an optional ".fraction", then "Z".
inline bool is_rfc3339_utc(std::string_view text) {
  constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:dd";
  if (text.size() < kPattern.size() + 1) return false;
  for (std::size_t i = 0; i < kPattern.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return false;
  }
  std::string_view rest = text.substr(kPattern.size());
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])) != 0)
      ++digits;
    if (digits == 0) return false;
    rest.remove_prefix(digits);
  }
  return rest == "Z";
}

// The first line of every run's log, with its line feed.
inline bool is_epoch_line(std::string_view line) {
  constexpr std::string_view kPrefix = "[INFO] [00:00:00] <main> [EPOCH]: ";
  if (!line.starts_with(kPrefix) || !line.ends_with('\n')) return false;
  line.remove_prefix(kPrefix.size());
  line.remove_suffix(1);
  return is_rfc3339_utc(line);
}

}  // namespace tivver::testing
