#pragma once
// The add-in folder for CorelDRAW X7 and later, carried inside the program: its eleven
// files, the line that tells the add-in how to start this program, the test that a folder
// holds exactly the current files, and the removal of an old folder.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "corel/installer/installer_system.hpp"
#include "corel/installer/pe_version.hpp"

namespace brennholt::corel {

inline constexpr std::string_view kAddinFolderName = "Brennholt0153";
inline constexpr std::string_view kAddinVersionLine = "Brennholt Corel Bridge 0.15.25-install\r\n";

struct PayloadEntry {
  std::string_view name;  // relative; "icons/..." lies in the icons subfolder
  std::string_view bytes;
};

// The entries in their fixed order: the library of the target's bitness and the given line
// as the last two.
std::vector<PayloadEntry> addon_payload(ExeArch arch, std::string_view desktop_line);

// "aumid=" and the application user model id when the program runs packaged, else "exe="
// and the program's path; an error when that path cannot be read.
std::expected<std::string, std::string> desktop_target_line(const InstallerSystem& system);

// The folder holds every payload file with exactly its bytes (other files do not matter);
// nothing on the way is a link.
bool addon_payload_state(const fs::path& folder, ExeArch arch, std::string_view desktop_line);

// Removes a folder that holds nothing but payload files; false (and nothing deleted) when it
// holds anything else, or when the folder could not be removed.
bool remove_addon_payload(const fs::path& folder);

}  // namespace brennholt::corel
