/*
 * Fills a mkostemp file in the target's own folder, because rename swaps a name in one step only
 * within a single filesystem. Each failure reported after that file exists goes through one
 * lambda, which removes it and records the stage reached.
 */
#include "platform/atomic_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brennholt::platform {
namespace {

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

std::expected<void, AtomicWriteError> write_file_atomically(const std::filesystem::path& path,
                                                            std::string_view bytes,
                                                            std::string_view temp_stem) {
  using Stage = AtomicWriteError::Stage;
  const auto folder = path.parent_path();
  std::string temp = (folder / std::string(temp_stem)).string() + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(AtomicWriteError{Stage::write, system_text(errno)});
  // mkostemp creates 0600; the published file gets the usual mode for user files.
  fchmod(fd, 0644);

  // Takes the error number as an argument because unlink may overwrite errno.
  auto fail = [&](Stage stage, int error) {
    ::unlink(temp.c_str());
    return std::unexpected(AtomicWriteError{stage, system_text(error)});
  };
  // write may take fewer bytes than asked, so each round resumes at done: if 6 of 10 bytes go out,
  // 4 remain from offset 6. Empty input skips the loop and publishes an empty file.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(Stage::write, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(Stage::write, error);
  }
  if (::close(fd) != 0) return fail(Stage::write, errno);
  if (std::rename(temp.c_str(), path.c_str()) != 0) return fail(Stage::publish, errno);
  return {};
}

}  // namespace brennholt::platform
