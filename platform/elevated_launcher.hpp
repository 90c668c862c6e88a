#pragma once
// Starting a program with administrator rights through the shell's "runas" verb, hidden,
// and waiting for its exit code. A seam: this system has no such launcher and answers every
// launch with the system error "elevation required"; tests script the launch.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace brennholt::platform {

inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorElevationRequired = 740;
inline constexpr std::uint32_t kErrorCancelled = 1223;

// Waits for the started process without a time limit: its exit code, or nothing when the
// wait or the code failed. An empty function: the launch gave no process handle.
using ElevatedProcessWait = std::function<std::optional<std::uint32_t>()>;

// Launches `program` with the one parameter text in `working_folder`; the system's error
// number when the launch is refused.
using ElevatedLauncher = std::function<std::expected<ElevatedProcessWait, std::uint32_t>(
    const std::filesystem::path& program, const std::string& parameters, const std::filesystem::path& working_folder)>;

ElevatedLauncher system_elevated_launcher();

}  // namespace brennholt::platform
