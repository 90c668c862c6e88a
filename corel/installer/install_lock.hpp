#pragma once
// The install lock of one CorelDRAW folder: ".brennholt-install.lock" beside the executable,
// held with an exclusive flock for the whole installation of that target. The system drops
// the lock when the process ends however it ends, so no stale lock blocks a later run; the
// holder deletes the file when it lets go.

#include <expected>
#include <filesystem>

#include "corel/installer/install_state.hpp"

namespace brennholt::corel {

inline constexpr const char* kInstallLockName = ".brennholt-install.lock";

class InstallLock {
 public:
  // The lock, or files_busy when another run holds it (write_failed or files_busy by the
  // error rule when the file cannot be opened). Links are not followed.
  static std::expected<InstallLock, InstallState> take(const std::filesystem::path& exe_folder);

  InstallLock(InstallLock&& other) noexcept;
  InstallLock& operator=(InstallLock&&) = delete;
  InstallLock(const InstallLock&) = delete;
  ~InstallLock();

 private:
  InstallLock(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace brennholt::corel
