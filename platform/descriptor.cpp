/*
 * Lists a folder through a duplicate of the caller's descriptor, because closedir also closes the
 * descriptor that fdopendir was given.
 */
#include "platform/descriptor.hpp"

#include <string_view>

#include <dirent.h>
#include <fcntl.h>

namespace brennholt::platform {

std::optional<std::vector<std::string>> entry_names(int folder) {
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::nullopt;
  DIR* listing = ::fdopendir(copy);
  // fdopendir takes ownership only on success, so a failure leaves the copy to close.
  if (!listing) {
    ::close(copy);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  return names;
}

}  // namespace brennholt::platform
