#pragma once
// Installing the add-in folder into one CorelDRAW X7-or-later target: the new folder is
// built and checked in a staging folder beside the executable, swapped in for the old one,
// verified, and the old one put back when anything fails after it was moved away.

#include <string_view>

#include "corel/installer/install_state.hpp"
#include "corel/installer/install_target.hpp"
#include "corel/installer/installer_system.hpp"

namespace brennholt::corel {

// "<prefix><process id>-<nanoseconds since 1970>" in the target's executable folder.
fs::path run_folder_name(const InstallTarget& target, std::string_view prefix);

// The install lock is held and the target was found safe, not running and not current. A
// build whose add-in library is a placeholder writes nothing and answers write_failed.
InstallState install_modern_addon(const InstallTarget& target, std::string_view desktop_line, const InstallerSystem& system);

}  // namespace brennholt::corel
