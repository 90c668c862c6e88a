#pragma once
// The checks every install step relies on: an executable inside the program folders that
// nobody but the system and administrators may change, folders and files with such a
// protected access list, and the machine registration of CorelDRAW X3's automation class.

#include <filesystem>
#include <string_view>
#include <vector>

#include "corel/installer/installer_system.hpp"

namespace brennholt::corel {

// Any of these access bits in an allow entry lets the trustee change the file or folder.
inline constexpr std::uint32_t kWriteLikeAccess = 0x500D0156;

// The machine's program folders (at most two), each kept when absolute and not yet listed.
std::vector<fs::path> program_files_roots(const InstallerSystem& system);

bool is_protected_owner_sid(std::string_view sid, bool allow_creator_owner);
// The rule over an owner and access list alone.
bool security_is_protected(const platform::FileSecurity& security);
bool has_protected_acl(const fs::path& path, const InstallerSystem& system);
// A missing path counts as protected: the installer may still create it.
bool is_protected_path(const fs::path& path, bool want_directory, const InstallerSystem& system);
bool is_trusted_corel_exe(const fs::path& exe, const std::vector<fs::path>& roots, const InstallerSystem& system);
bool local_server_matches_exe(std::string_view command_line, const fs::path& exe);
bool is_safe_legacy_target(const fs::path& exe, const fs::path& project, const std::vector<fs::path>& roots,
                           const InstallerSystem& system);

}  // namespace brennholt::corel
