#pragma once
// Where the program keeps per-user files and where it is installed.

#include <expected>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

namespace brennholt::platform {

inline constexpr const char* kMissingUserFolder = "LOCALAPPDATA is not available";

// The per-user base folder: $LOCALAPPDATA when set (even empty), else $XDG_DATA_HOME,
// else ~/.local/share. Not created here.
std::expected<std::filesystem::path, std::string> user_base_folder();

inline constexpr unsigned kPrivateFolderMode = 0700;

// Creates `base` with its missing parents as ordinary folders, then each of `private_parts`
// in turn under it, private to the user (0700); a folder that exists keeps its mode. Answers
// the last folder.
std::expected<std::filesystem::path, std::error_code> create_private_folders(
    const std::filesystem::path& base, std::initializer_list<std::string_view> private_parts);

// The product's per-user folder (base/"Brennholt"), created with its parents on every call:
// the folder itself private to the user, an existing one left as it is.
std::expected<std::filesystem::path, std::string> product_data_folder();

// The running program's own file.
std::expected<std::filesystem::path, std::string> executable_path();

}  // namespace brennholt::platform
