#include "platform/regular_file.hpp"

#include <cerrno>
#include <charconv>
#include <climits>
#include <mutex>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor.hpp"
#include "platform/secure_random.hpp"

namespace brennholt::platform {
namespace {

namespace fs = std::filesystem;

// Names of new temporaries tried before giving up: a clash needs someone who guessed the name.
constexpr int kTemporaryAttempts = 16;
constexpr std::size_t kUniqueLength = 6;  // hexadecimal characters after the process id

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::mutex hook_lock;
std::function<void(const fs::path&)> before_publish_hook;

// What a non-regular entry is, for the texts.
const char* kind_of_entry(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

FileReadError not_regular(mode_t mode) {
  return {FileReadError::Kind::not_regular, std::string("not a regular file (") + kind_of_entry(mode) + ")"};
}

// The failure of opening `name` in `folder` for reading without following a link.
FileReadError open_failure(int folder, const char* name, int error) {
  struct stat info {};
  if (error == ENOENT) return {FileReadError::Kind::missing, system_text(error)};
  // A link at the name gives ELOOP, a socket ENXIO; a long chain of folder links also gives
  // ELOOP, and keeps the system's text.
  if ((error == ELOOP || error == ENXIO) && ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(info.st_mode))
    return not_regular(info.st_mode);
  return {FileReadError::Kind::system, system_text(error)};
}

// Reads the open regular file whole, sized by the file (tens of megabytes for some) and grown
// while it grows meanwhile, but never past `max_bytes`.
std::expected<std::string, FileReadError> read_open_file(int fd, std::size_t max_bytes, std::size_t spare_capacity) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(FileReadError{FileReadError::Kind::system, system_text(errno)});
  if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular(info.st_mode));
  const auto too_large = [&] {
    return std::unexpected(FileReadError{FileReadError::Kind::too_large,
                                         "larger than the limit of " + std::to_string(max_bytes) + " bytes"});
  };
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > max_bytes) return too_large();
  // Regular files never block; the flag served only the open.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string content;
  int error = 0;
  const auto read_up_to = [&](char* data, std::size_t done, std::size_t end) {
    while (done < end) {
      const ssize_t got = ::read(fd, data + done, end - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = errno;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  };
  // One byte past the size shows whether the file grew; the limit's own byte past it shows the
  // file grew too large.
  const std::size_t cap = max_bytes == kNoSizeLimit ? kNoSizeLimit : max_bytes + 1;
  std::size_t requested = std::min(size + 1, cap);
  content.reserve(requested + spare_capacity);
  content.resize_and_overwrite(requested, [&](char* data, std::size_t length) { return read_up_to(data, 0, length); });
  while (error == 0 && content.size() == requested && requested < cap) {
    const std::size_t kept = content.size();
    requested = std::min(kept * 2, cap);
    content.resize_and_overwrite(requested, [&](char* data, std::size_t length) { return read_up_to(data, kept, length); });
  }
  if (error != 0) return std::unexpected(FileReadError{FileReadError::Kind::system, system_text(error)});
  if (content.size() > max_bytes) return too_large();
  return content;
}

bool process_alive(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The part of a final name that a temporary carries: as much as fits in a file name, cut at a
// character boundary.
std::string_view carried_name(std::string_view name) {
  constexpr std::size_t kRoom = NAME_MAX - kTemporaryPrefix.size() - 10 /* process id */ - kUniqueLength - 2;
  if (name.size() <= kRoom) return name;
  std::size_t end = kRoom;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

struct TemporaryName {
  long pid = 0;
  std::string_view carried;  // the final name, as far as it is carried
};

// The parts of one of our temporaries' names; nothing for any other name.
std::optional<TemporaryName> parse_temporary(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  TemporaryName parsed;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), parsed.pid);
  if (error != std::errc{} || end == name.data() || *end != '-') return std::nullopt;
  name.remove_prefix(static_cast<std::size_t>(end - name.data()) + 1);
  if (name.size() < kUniqueLength + 2 || name[kUniqueLength] != '-') return std::nullopt;
  for (const char c : name.substr(0, kUniqueLength))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  parsed.carried = name.substr(kUniqueLength + 1);
  return parsed;
}

// Removes our temporaries in the open folder that `leftover` picks. Only regular files go;
// removal failures are left for a later attempt.
std::size_t remove_temporaries(int folder, const std::function<bool(const TemporaryName&)>& leftover) {
  std::size_t removed = 0;
  auto names = entry_names(folder);
  if (!names) return 0;
  for (const std::string& name : *names) {
    const auto parsed = parse_temporary(name);
    if (!parsed || !leftover(*parsed)) continue;
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlinkat(folder, name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

std::expected<void, int> write_all(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Writes, flushes and closes a file we created; on any failure the file is removed again.
std::expected<void, int> fill_new_file(int folder, const char* name, int fd, std::string_view bytes) {
  int error = 0;
  if (auto written = write_all(fd, bytes); !written) error = written.error();
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return {};
  ::unlinkat(folder, name, 0);
  return std::unexpected(error);
}

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// The usual mode of a user's files, narrowed by the user's umask.
constexpr mode_t kCreateMode = 0666;
// What a replacing file keeps of the replaced one's mode: read, write and execute for owner,
// group and others (never set-id bits).
constexpr mode_t kPermissionBits = 0777;

// The mode of a file that replaces the regular file `name` in `folder`: the replaced file's
// permission bits (a private export or settings file stays private), but always the owner's
// read and write, so that a save never leaves a file its owner cannot load again. Nothing for
// a new name or a link in its place: those get the usual mode.
std::optional<mode_t> replacing_mode(int folder, const char* name) {
  struct stat replaced {};
  if (::fstatat(folder, name, &replaced, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(replaced.st_mode)) return std::nullopt;
  return (replaced.st_mode & kPermissionBits) | S_IRUSR | S_IWUSR;
}

// Gives the file just created in `folder` the mode (when there is one); on failure it is
// closed and removed again.
std::expected<void, int> set_mode(int folder, const char* name, int fd, std::optional<mode_t> mode) {
  if (!mode || ::fchmod(fd, *mode) == 0) return {};
  const int error = errno;
  ::close(fd);
  ::unlinkat(folder, name, 0);
  return std::unexpected(error);
}

// Creates the file exclusively (nothing may stand there, a link included) and fills it.
std::expected<void, int> create_file(const fs::path& path, std::string_view bytes, std::optional<mode_t> mode) {
  const int fd = ::open(path.c_str(), kCreateFlags, kCreateMode);
  if (fd < 0) return std::unexpected(errno);
  if (auto set = set_mode(AT_FDCWD, path.c_str(), fd, mode); !set) return set;
  return fill_new_file(AT_FDCWD, path.c_str(), fd, bytes);
}

std::expected<Descriptor, int> open_folder_of(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(errno);
  return fd;
}

}  // namespace

bool entry_exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::expected<std::string, FileReadError> read_regular_file(const fs::path& path, std::size_t max_bytes) {
  return read_regular_file_at(AT_FDCWD, path.c_str(), max_bytes);
}

std::expected<std::string, FileReadError> read_regular_file_at(int folder, const char* name, std::size_t max_bytes,
                                                               std::size_t spare_capacity) {
  // Non-blocking, so that a pipe placed under the name cannot hold the open.
  Descriptor fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(open_failure(folder, name, errno));
  return read_open_file(fd.get(), max_bytes, spare_capacity);
}

std::expected<void, AtomicWriteError> write_file_atomically(const fs::path& path, std::string_view bytes) {
  using Stage = AtomicWriteError::Stage;
  const auto failure = [](Stage stage, int error) { return std::unexpected(AtomicWriteError{stage, system_text(error)}); };
  auto folder = open_folder_of(path);
  if (!folder) return failure(Stage::write, folder.error());
  const std::string name = path.filename().string();
  const std::string_view carried = carried_name(name);
  // Saves of this name that died on the way: a folder the user chose is cleaned by nobody else.
  remove_temporaries(folder->get(), [&](const TemporaryName& temporary) {
    return temporary.carried == carried && !process_alive(temporary.pid);
  });

  const std::string stem = std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-";
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
    temporary = stem + random_hex(kUniqueLength / 2) + "-" + std::string(carried);
    fd = ::openat(folder->get(), temporary.c_str(), kCreateFlags, kCreateMode);
    if (fd < 0 && errno != EEXIST) return failure(Stage::write, errno);
  }
  if (fd < 0) return failure(Stage::write, EEXIST);
  if (auto set = set_mode(folder->get(), temporary.c_str(), fd, replacing_mode(folder->get(), name.c_str())); !set)
    return failure(Stage::write, set.error());
  if (auto filled = fill_new_file(folder->get(), temporary.c_str(), fd, bytes); !filled)
    return failure(Stage::write, filled.error());
  {
    std::lock_guard guard(hook_lock);
    if (before_publish_hook) before_publish_hook(path.parent_path() / temporary);
  }
  if (::renameat(folder->get(), temporary.c_str(), folder->get(), name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folder->get(), temporary.c_str(), 0);
    return failure(Stage::publish, error);
  }
  return {};
}

std::expected<void, std::string> write_new_file(const fs::path& path, std::string_view bytes) {
  if (auto written = create_file(path, bytes, std::nullopt); !written) return std::unexpected(system_text(written.error()));
  return {};
}

std::expected<void, std::string> write_fresh_file(const fs::path& path, std::string_view bytes,
                                                  const fs::path& mode_of) {
  const std::optional<mode_t> mode = mode_of.empty() ? std::nullopt : replacing_mode(AT_FDCWD, mode_of.c_str());
  // Another writer may put something back between the removal and the exclusive create.
  constexpr int kAttempts = 3;
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return std::unexpected(not_regular(info.st_mode).message);
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(system_text(errno));
    }
    auto written = create_file(path, bytes, mode);
    if (written) return {};
    error = written.error();
  }
  return std::unexpected(system_text(error));
}

std::size_t remove_leftover_temporaries(const fs::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return 0;
  const long self = ::getpid();
  return remove_temporaries(fd.get(), [self](const TemporaryName& temporary) {
    return temporary.pid == self || !process_alive(temporary.pid);
  });
}

void set_before_publish_hook(std::function<void(const fs::path& temporary)> hook) {
  std::lock_guard guard(hook_lock);
  before_publish_hook = std::move(hook);
}

}  // namespace brennholt::platform
