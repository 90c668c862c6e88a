#pragma once
// Finding the machine's CorelDRAW installations: candidate executables from the program
// folders, the uninstall entries and the automation class registrations, one per folder,
// read for machine and version, and each turned into a target with its safety verdict.
// Nothing is kept between calls; what cannot be read is skipped silently.

#include <vector>

#include "corel/installer/install_target.hpp"
#include "corel/installer/installer_system.hpp"

namespace brennholt::corel {

// Highest N of the class registrations "CorelDRAW.Application.N" read.
inline constexpr std::uint32_t kLastRegisteredMajor = 40;

// Appends <folder>/Programs64 and <folder>/Programs, and the folder itself, each only when
// its last component is a Programs folder, joined with both executable names.
void find_corel_exe(const fs::path& folder, std::vector<fs::path>& candidates);

// The targets, by major (highest first), x64 before x86 within one major.
std::vector<InstallTarget> scan_corel_installations(const InstallerSystem& system);

}  // namespace brennholt::corel
