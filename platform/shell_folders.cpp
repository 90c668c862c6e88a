/*
 * Answers the shell's questions with fixed empty results, and resolves paths through the file
 * system, where a path that does not exist gives no value.
 */
#include "platform/shell_folders.hpp"

namespace brennholt::platform {

std::vector<std::filesystem::path> shell_program_folders() { return {}; }
std::optional<std::filesystem::path> system_x86_folder() { return std::nullopt; }
bool is_recent_workstation_system() { return false; }

std::optional<std::filesystem::path> final_path_of(const std::filesystem::path& path) {
  std::error_code error;
  auto resolved = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

}  // namespace brennholt::platform
