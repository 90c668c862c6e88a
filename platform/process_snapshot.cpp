/*
 * Builds a source that scans /proc on every call and keeps the processes whose command name passes
 * the caller's filter. Only a failure to open /proc yields no list; no match yields an empty one.
 */
#include "platform/process_snapshot.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace brennholt::platform {
namespace fs = std::filesystem;

ProcessSnapshotSource system_process_snapshot() {
  return [](const ProcessNameFilter& wanted) -> std::optional<std::vector<ProcessImage>> {
    std::error_code error;
    fs::directory_iterator it("/proc", error);
    if (error) return std::nullopt;
    std::vector<ProcessImage> found;
    for (const auto& entry : it) {
      const std::string pid = entry.path().filename().string();
      if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid.front()))) continue;
      std::string name;
      // A process may exit during the scan; its name then cannot be read and it is left out.
      if (!std::getline(std::ifstream(entry.path() / "comm"), name) || !wanted(name)) continue;
      ProcessImage image{name, std::nullopt};
      std::error_code link_error;
      const fs::path exe = fs::read_symlink(entry.path() / "exe", link_error);
      if (!link_error) image.image_path = exe.string();
      found.push_back(std::move(image));
    }
    return found;
  };
}

}  // namespace brennholt::platform
