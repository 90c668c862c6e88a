/*
 * Takes one snapshot of the CorelDRAW processes, then decides from it, target by target, whether
 * one of them runs out of that target's folder. Both sides are compared as normalised text.
 */
#include "corel/installer/running_check.hpp"

#include <algorithm>

#include "corel/installer/target_path.hpp"

namespace brennholt::corel {

RunningSnapshot corel_running_at(const InstallerSystem& system) {
  const auto processes = system.processes([](std::string_view name) {
    return equals_ascii_ignoring_case(name, "CorelDRW.exe") || equals_ascii_ignoring_case(name, "CorelDRW64.exe");
  });
  RunningSnapshot snapshot;
  if (!processes) return snapshot;
  snapshot.available = true;
  for (const auto& process : *processes)
    snapshot.images.push_back(process.image_path ? std::optional(normalize_target_text(*process.image_path)) : std::nullopt);
  return snapshot;
}

bool corel_running_at(const RunningSnapshot& snapshot, const InstallTarget& target) {
  if (!snapshot.available) return true;
  const std::string exe = normalize_target_path(target.exe);
  const std::string_view folder = normalized_parent(exe);
  // Folders are compared rather than file names, so a CorelDRW64.exe running beside the target's
  // CorelDRW.exe counts too. A process without a known path matches whichever target is asked
  // about.
  return std::ranges::any_of(snapshot.images, [&](const std::optional<std::string>& image) {
    return !image || normalized_parent(*image) == folder;
  });
}

}  // namespace brennholt::corel
