/*
 * Reduces different spellings of a path to one text, so that paths can be compared as strings and
 * hashed into target ids without touching the disk.
 */
#include "corel/installer/target_path.hpp"

#include <algorithm>

#include "platform/file_digest.hpp"
#include "platform/unicode_case.hpp"

namespace brennholt::corel {

// Traced example: \\?\C:/Corel/Draw becomes c:\corel\draw.
std::string normalize_target_text(std::string_view path) {
  if (path.starts_with("\\\\?\\")) path.remove_prefix(4);
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  return platform::unicode_lower(text);
}

std::string normalize_target_path(const std::filesystem::path& path) {
  return normalize_target_text(path.native());
}

// The result is a view into the argument, which must outlive it. "c:\corel\a.exe" gives
// "c:\corel", and a text without a backslash gives an empty view.
std::string_view normalized_parent(std::string_view normalized) {
  const auto cut = normalized.rfind('\\');
  return cut == std::string_view::npos ? std::string_view() : normalized.substr(0, cut);
}

std::string target_id(const std::filesystem::path& exe) { return platform::sha256_bytes(normalize_target_path(exe)); }

bool is_local_absolute_path(const std::filesystem::path& path) {
  return path.is_absolute() && path.root_name().empty() && !path.native().starts_with("//");
}

bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The size test comes first because std::equal is given no end for b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace brennholt::corel
