#pragma once
// Folders that belong to one run: created private (mode 0700, a fresh name that no one can
// have prepared), walked, read and removed without ever following a symbolic link, so a
// link placed inside can neither redirect a read nor make the clean-up delete elsewhere.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regular_file.hpp"

namespace brennholt::platform {

// A new folder `parent`/`prefix` + six random characters, mode 0700. `parent` must exist.
std::expected<std::filesystem::path, std::string> make_private_folder(const std::filesystem::path& parent,
                                                                      std::string_view prefix);

// Removes the folder with everything below it; links inside are removed, not followed.
// Fails with the system's text for the first thing that could not be removed.
std::expected<void, std::string> remove_folder_tree(const std::filesystem::path& folder);

struct FolderFile {
  std::filesystem::path relative;  // below the walked folder
  std::int64_t modified_ns = 0;    // since 1970-01-01 UTC
  std::uint64_t size = 0;
};

// The regular files below `folder`, depth first in listing order. Entries that cannot be
// read are skipped; links and other special files are not listed and never followed.
std::vector<FolderFile> list_files_below(const std::filesystem::path& folder);

// The regular files directly inside `folder` (no links), by name.
std::vector<std::string> regular_file_names(const std::filesystem::path& folder);

// The whole content of the regular file `folder`/`relative`, reached without following links;
// more than `max_bytes` is too large. `spare_capacity` bytes more fit into the text without
// moving it.
std::expected<std::string, FileReadError> read_file_below(const std::filesystem::path& folder,
                                                          const std::filesystem::path& relative,
                                                          std::size_t max_bytes = kNoSizeLimit,
                                                          std::size_t spare_capacity = 0);

}  // namespace brennholt::platform
