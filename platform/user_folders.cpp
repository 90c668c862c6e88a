/*
 * Picks the per-user folder from the environment, creates folders below it and finds the program's
 * own executable. product_data_folder() chains the first two steps: user_base_folder() only
 * chooses a path, and create_private_folders() makes it exist. Failures come back as values, and
 * the error code of the folder step is turned into a message by its caller.
 */
#include "platform/user_folders.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <sys/stat.h>

namespace brennholt::platform {
namespace {

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

std::expected<std::filesystem::path, std::string> user_base_folder() {
  // An empty LOCALAPPDATA is honoured: the folder is then relative to the working folder.
  if (const char* local = std::getenv("LOCALAPPDATA")) return std::filesystem::path(local);
  if (const char* xdg = non_empty_env("XDG_DATA_HOME")) return std::filesystem::path(xdg);
  if (const char* home = non_empty_env("HOME")) return std::filesystem::path(home) / ".local" / "share";
  return std::unexpected(kMissingUserFolder);
}

std::expected<std::filesystem::path, std::error_code> create_private_folders(
    const std::filesystem::path& base, std::initializer_list<std::string_view> private_parts) {
  std::error_code error;
  // An empty base stands for the working folder, so there is nothing to create.
  if (!base.empty()) std::filesystem::create_directories(base, error);
  if (error) return std::unexpected(error);
  std::filesystem::path folder = base;
  for (const std::string_view part : private_parts) {
    folder /= part;
    // Creating first and asking afterwards leaves no gap between a check and the mkdir; the umask
    // can still narrow the mode.
    if (::mkdir(folder.c_str(), kPrivateFolderMode) == 0) continue;
    const std::error_code made(errno, std::generic_category());
    // EEXIST also comes back for a plain file of that name, so only a directory, or a link to one,
    // lets the loop go on.
    if (made != std::errc::file_exists || !std::filesystem::is_directory(folder, error)) return std::unexpected(made);
  }
  return folder;
}

std::expected<std::filesystem::path, std::string> product_data_folder() {
  auto base = user_base_folder();
  if (!base) return std::unexpected(base.error());
  // The product's own folder holds the user's settings, sessions and port.
  auto folder = create_private_folders(*base, {"Brennholt"});
  if (!folder) return std::unexpected("cannot create Brennholt data directory: " + folder.error().message());
  return *folder;
}

std::expected<std::filesystem::path, std::string> executable_path() {
  std::error_code error;
  // Linux points this link at the running executable, whatever the working folder or argv[0].
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(error.message());
  return path;
}

}  // namespace brennholt::platform
