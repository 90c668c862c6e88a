#pragma once
// The program's installer mode: started (elevated) with the install switch and the ids of
// the CorelDRAW installations to equip, it installs and ends without building a window.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brennholt::corel {

inline constexpr std::string_view kInstallToolbarSwitch = "--bh-install-corel-toolbar";
inline constexpr std::size_t kMaxToolbarTargets = 7;
inline constexpr std::size_t kToolbarTargetIdLength = 64;
inline constexpr int kHelperRefused = 1;
// Every packed installer code has 0100 in its top four bits; four bits per target below.
inline constexpr std::uint32_t kPackedCodeMarker = 0x40000000;

// 1 to 7 ids, each 64 lower-case hexadecimal digits, none repeated.
bool valid_toolbar_target_ids(std::span<const std::string> ids);

// Installs into each target and packs one state per target (state i in bits 4i..4i+3).
std::uint32_t install_toolbar_files(std::span<const std::string> ids);

// The exit code of installer mode for the arguments after the program's path, or nothing
// when the first of them is not exactly the install switch.
std::optional<std::uint32_t> toolbar_helper_exit_code(std::span<const std::string> args, bool elevated);

// Called first by the program: returns at once unless installer mode is asked for, and
// otherwise ends the process with the installer's code.
void run_toolbar_helper_mode(int argc, char** argv);

}  // namespace brennholt::corel
