#pragma once
// The program's installer mode: started (elevated) with the install switch and the ids of
// the CorelDRAW installations to equip, it installs and ends without building a window.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "corel/installer/installer_system.hpp"

namespace brennholt::corel {

inline constexpr int kHelperRefused = 1;

// The exit code of installer mode for the arguments after the program's path, or nothing
// when the first of them is not exactly the install switch. A bad id list or a process that
// is not elevated is refused with 1.
std::optional<std::uint32_t> toolbar_helper_exit_code(std::span<const std::string> args, const InstallerSystem& system);

// Called first by the program: returns at once unless installer mode is asked for, and
// otherwise ends the process with the installer's code.
void run_toolbar_helper_mode(int argc, char** argv);

}  // namespace brennholt::corel
