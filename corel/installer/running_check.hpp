#pragma once
// Whether a target's CorelDRAW runs, failing closed: an unreadable process list, or any
// CorelDRAW process whose image path cannot be read, counts as this CorelDRAW running.

#include <optional>
#include <string>
#include <vector>

#include "corel/installer/install_target.hpp"
#include "corel/installer/installer_system.hpp"

namespace brennholt::corel {

struct RunningSnapshot {
  bool available = false;
  std::vector<std::optional<std::string>> images;  // normalised image paths; nothing: unknown
};

RunningSnapshot corel_running_at(const InstallerSystem& system);
bool corel_running_at(const RunningSnapshot& snapshot, const InstallTarget& target);

}  // namespace brennholt::corel
