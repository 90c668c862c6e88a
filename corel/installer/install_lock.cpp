#include "corel/installer/install_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brennholt::corel {

std::expected<InstallLock, InstallState> InstallLock::take(const std::filesystem::path& exe_folder) {
  const auto path = exe_folder / kInstallLockName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(state_of_error({errno, std::generic_category()}));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(error == EWOULDBLOCK ? InstallState::files_busy : state_of_error({error, std::generic_category()}));
  }
  // A holder that just finished deletes the file it locked: the lock counts only while our
  // descriptor is still the file of that name.
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    ::close(fd);
    return std::unexpected(InstallState::files_busy);
  }
  return InstallLock(fd, path);
}

InstallLock::InstallLock(InstallLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

InstallLock::~InstallLock() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace brennholt::corel
