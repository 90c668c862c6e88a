#pragma once
// The one text form in which the installer compares paths, and the target id made of it.

#include <filesystem>
#include <string>
#include <string_view>

namespace brennholt::corel {

// The path as text (broken UTF-8 replaced by U+FFFD), a leading "\\?\" removed, every "/"
// made a backslash, then lower-cased with full Unicode lower-casing.
std::string normalize_target_text(std::string_view path);
std::string normalize_target_path(const std::filesystem::path& path);

// The normalised parent folder of a normalised path: the text before its last backslash.
std::string_view normalized_parent(std::string_view normalized);

// 64 lower-case hexadecimal digits: SHA-256 of the normalised executable path.
std::string target_id(const std::filesystem::path& exe);

// A full local path: on the installations' host one that starts with a drive such as "C:"
// (no share, no device path); on this system an absolute path that does not start with "//".
bool is_local_absolute_path(const std::filesystem::path& path);

// Equal ignoring ASCII letter case.
bool equals_ascii_ignoring_case(std::string_view a, std::string_view b);

}  // namespace brennholt::corel
