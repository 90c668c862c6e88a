#include "platform/user_folders.hpp"

#include <cstdlib>
#include <system_error>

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

std::expected<std::filesystem::path, std::string> product_data_folder() {
  auto base = user_base_folder();
  if (!base) return std::unexpected(base.error());
  std::filesystem::path folder = *base / "Brennholt";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected("cannot create Brennholt data directory: " + error.message());
  return folder;
}

std::expected<std::filesystem::path, std::string> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(error.message());
  return path;
}

}  // namespace brennholt::platform
