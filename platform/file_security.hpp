#pragma once
// Who owns a file or folder and who may do what with it, in the installations' host terms:
// an owner and an ordered access list of (type, flags, access mask, trustee) entries, the
// trustees named by security identifiers in their text form. A seam; tests give their own.
//
// This system's form, read without following links: the owner is Administrators for root and
// the owning user otherwise; the owner may do everything; Users may read and run, and may
// also write when the group or others may write.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brennholt::platform {

inline constexpr const char* kLocalSystemSid = "S-1-5-18";
inline constexpr const char* kAdministratorsSid = "S-1-5-32-544";
inline constexpr const char* kUsersSid = "S-1-5-32-545";
inline constexpr const char* kCreatorOwnerSid = "S-1-3-0";
inline constexpr const char* kTrustedInstallerSid = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

inline constexpr std::uint8_t kAccessAllowedEntry = 0;
inline constexpr std::uint8_t kAccessDeniedEntry = 1;
inline constexpr std::uint8_t kInheritOnlyFlag = 0x08;
inline constexpr std::uint32_t kFullAccess = 0x001F01FF;
inline constexpr std::uint32_t kModifyAccess = 0x001301BF;
inline constexpr std::uint32_t kReadExecuteAccess = 0x001200A9;

struct AccessEntry {
  std::uint8_t type = kAccessAllowedEntry;
  std::uint8_t flags = 0;
  std::uint32_t mask = 0;
  std::string trustee;  // security identifier text
};

struct FileSecurity {
  std::optional<std::string> owner;                 // nothing: no owner recorded
  std::optional<std::vector<AccessEntry>> entries;  // nothing: no access list at all
};

// The file's security, or the system's reason it cannot be read.
using FileSecurityReader = std::function<std::expected<FileSecurity, std::string>(const std::filesystem::path&)>;

FileSecurityReader system_file_security();

}  // namespace brennholt::platform
