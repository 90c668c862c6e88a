/*
 * Translates a path's Unix owner and mode into an owner identifier and a two-entry access list;
 * user id 1000, for instance, becomes "S-1-22-1-1000".
 */
#include "platform/file_security.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace brennholt::platform {

FileSecurityReader system_file_security() {
  return [](const std::filesystem::path& path) -> std::expected<FileSecurity, std::string> {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::unexpected(std::string(std::strerror(errno)));
    // Unix user ids in the identifier form file servers give them.
    const std::string owner = info.st_uid == 0 ? kAdministratorsSid : "S-1-22-1-" + std::to_string(info.st_uid);
    // Only these write bits matter: mode 0775 gives Users `kModifyAccess`, while 0755 and 0600
    // both give `kReadExecuteAccess`.
    const bool others_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    std::vector<AccessEntry> entries{
        {kAccessAllowedEntry, 0, kFullAccess, owner},
        {kAccessAllowedEntry, 0, others_write ? kModifyAccess : kReadExecuteAccess, kUsersSid},
    };
    return FileSecurity{owner, std::move(entries)};
  };
}

}  // namespace brennholt::platform
