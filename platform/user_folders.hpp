#pragma once
// Where the program keeps per-user files and where it is installed.

#include <expected>
#include <filesystem>
#include <string>

namespace brennholt::platform {

inline constexpr const char* kMissingUserFolder = "LOCALAPPDATA is not available";

// The per-user base folder: $LOCALAPPDATA when set (even empty), else $XDG_DATA_HOME,
// else ~/.local/share. Not created here.
std::expected<std::filesystem::path, std::string> user_base_folder();

inline constexpr unsigned kDataFolderMode = 0700;

// The product's per-user folder (base/"Brennholt"), created with its parents on every call:
// the folder itself private to the user (0700), an existing one left as it is.
std::expected<std::filesystem::path, std::string> product_data_folder();

// The running program's own file.
std::expected<std::filesystem::path, std::string> executable_path();

}  // namespace brennholt::platform
