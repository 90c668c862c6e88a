#pragma once
// The installer run over a list of target ids, and the desktop side that runs it: in this
// process when it is elevated, otherwise in an elevated second instance of the program that
// reports one four-bit state per target packed into its exit code.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "corel/installer/install_state.hpp"
#include "corel/installer/installer_system.hpp"

namespace brennholt::corel {

inline constexpr std::string_view kInstallToolbarSwitch = "--bh-install-corel-toolbar";
inline constexpr std::size_t kMaxToolbarTargets = 7;
inline constexpr std::size_t kToolbarTargetIdLength = 64;
// Every packed code has 0100 in its top four bits; four bits per target below.
inline constexpr std::uint32_t kPackedCodeMarker = 0x40000000;

inline constexpr std::string_view kInvalidSelection = "invalid_selection";
inline constexpr std::string_view kHelperFailed = "helper_failed";
inline constexpr std::string_view kPlaceholderPayload = "placeholder_payload";

// One id: 64 characters of "0"-"9" and "a"-"f".
bool is_toolbar_target_id(std::string_view id);
// 1 to 7 ids, none repeated.
bool valid_toolbar_target_ids(std::span<const std::string> ids);

std::uint32_t pack_install_states(std::span<const InstallState> states);
// The value of the target at `position`, or nothing when the code is no packed code.
std::optional<std::uint32_t> packed_value(std::uint32_t code, std::size_t position);

// Installs into each target in turn (discovery and every check repeated here) and packs one
// state per target.
std::uint32_t install_toolbar_files(std::span<const std::string> ids, const InstallerSystem& system);

using InstallAnswer = std::vector<std::pair<std::string, std::string>>;  // (id, state word), request order

// The install command's work: pre-check, install (here or elevated), decode, verify. Fails
// with "invalid_selection", "helper_failed", or "placeholder_payload" when an X7-or-later
// target is selected and this build carries only a placeholder for the add-in library (then
// nothing is started and no folder touched).
std::expected<InstallAnswer, std::string> install_corel_toolbar(std::span<const std::string> ids,
                                                                const InstallerSystem& system);

}  // namespace brennholt::corel
