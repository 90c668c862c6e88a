#pragma once
// The work of the installer panel's commands: the scan rows with their labels and states,
// the install answer, and starting a CorelDRAW whose connector is in place.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "corel/installer/install_target.hpp"
#include "corel/installer/installer_system.hpp"

namespace brennholt::corel {

inline constexpr std::string_view kScanFailed = "scan_failed";
inline constexpr std::string_view kOpenNotFound = "not_found";
inline constexpr std::string_view kOpenFailed = "open_failed";

// "CorelDRAW X7 / v17", "CorelDRAW 2022/2023 / v24", ...
std::string corel_version_label(std::uint32_t major);
// Whether this version and bitness count as tested.
bool corel_version_verified(std::uint32_t major, ExeArch arch, bool recent_workstation);

// The scan answer: {"packaged", "targets": [rows]} as JSON text.
std::string corel_toolbar_scan(const InstallerSystem& system);
// The install answer: [{"id", "state"}] in request order, or the command's error.
std::expected<std::string, std::string> corel_toolbar_install(std::span<const std::string> ids, const InstallerSystem& system);
// Starts the target's CorelDRAW (nothing when it runs already); "invalid_selection",
// "not_found" or "open_failed" otherwise.
std::expected<void, std::string> corel_toolbar_open(std::string_view id, const InstallerSystem& system);

}  // namespace brennholt::corel
