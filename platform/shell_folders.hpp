#pragma once
// Folders and facts of the installations' host that its shell reports. This system has
// none of them: no program folders, no 32-bit system folder, no Windows version.

#include <filesystem>
#include <optional>
#include <vector>

namespace brennholt::platform {

// The Program Files and Program Files (x86) folders, each only when the shell reports it.
std::vector<std::filesystem::path> shell_program_folders();
// The folder of the 32-bit system programs (where the 32-bit script host lies).
std::optional<std::filesystem::path> system_x86_folder();
// The system reports build 22000 or later and a workstation product type.
bool is_recent_workstation_system();
// The path the system reports for an open handle of the file: links resolved.
std::optional<std::filesystem::path> final_path_of(const std::filesystem::path& path);

}  // namespace brennholt::platform
