#include "platform/private_folder.hpp"

#include <cerrno>
#include <optional>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brennholt::platform {
namespace {

namespace fs = std::filesystem;

// Deeper trees are not walked: no run writes them, and the walk must stay bounded.
constexpr int kMaxDepth = 64;

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

int open_folder_at(int parent, const char* name) {
  return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The entry names of an open folder, without "." and "..". The descriptor stays open.
std::optional<std::vector<std::string>> entry_names(int folder) {
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::nullopt;
  DIR* listing = ::fdopendir(copy);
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

std::expected<void, int> remove_at(int parent, const std::string& name, int depth) {
  struct stat info {};
  if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(errno);
  if (S_ISDIR(info.st_mode)) {
    if (depth >= kMaxDepth) return std::unexpected(ELOOP);
    Descriptor folder(open_folder_at(parent, name.c_str()));
    if (folder.get() < 0) return std::unexpected(errno);
    auto names = entry_names(folder.get());
    if (!names) return std::unexpected(errno);
    for (const auto& entry : *names)
      if (auto removed = remove_at(folder.get(), entry, depth + 1); !removed) return removed;
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return std::unexpected(errno);
    return {};
  }
  if (::unlinkat(parent, name.c_str(), 0) != 0) return std::unexpected(errno);
  return {};
}

void list_below(int folder, const fs::path& relative, int depth, std::vector<FolderFile>& files) {
  auto names = entry_names(folder);
  if (!names) return;
  for (const auto& name : *names) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (depth >= kMaxDepth) continue;
      Descriptor inner(open_folder_at(folder, name.c_str()));
      if (inner.get() >= 0) list_below(inner.get(), relative / name, depth + 1, files);
    } else if (S_ISREG(info.st_mode)) {
      const std::int64_t ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
      files.push_back({relative / name, ns, static_cast<std::uint64_t>(info.st_size)});
    }
  }
}

}  // namespace

std::expected<fs::path, std::string> make_private_folder(const fs::path& parent, std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::unexpected(system_text(errno));
  return fs::path(pattern);
}

std::expected<void, std::string> remove_folder_tree(const fs::path& folder) {
  const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
  Descriptor parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent_fd.get() < 0) return std::unexpected(system_text(errno));
  if (auto removed = remove_at(parent_fd.get(), folder.filename().string(), 0); !removed)
    return std::unexpected(system_text(removed.error()));
  return {};
}

std::vector<FolderFile> list_files_below(const fs::path& folder) {
  std::vector<FolderFile> files;
  Descriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.get() >= 0) list_below(root.get(), {}, 0, files);
  return files;
}

std::vector<std::string> regular_file_names(const fs::path& folder) {
  std::vector<std::string> result;
  Descriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.get() < 0) return result;
  auto names = entry_names(root.get());
  if (!names) return result;
  for (auto& name : *names) {
    struct stat info {};
    if (::fstatat(root.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      result.push_back(std::move(name));
  }
  return result;
}

std::expected<std::string, std::string> read_file_below(const fs::path& folder, const fs::path& relative,
                                                        std::size_t spare_capacity) {
  Descriptor current(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (current.get() < 0) return std::unexpected(system_text(errno));
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  if (parts.empty()) return std::unexpected(system_text(EISDIR));
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "..") return std::unexpected(system_text(EACCES));
    Descriptor inner(open_folder_at(current.get(), parts[i].c_str()));
    if (inner.get() < 0) return std::unexpected(system_text(errno));
    current = std::move(inner);
  }
  // Non-blocking, so that a pipe placed under the name cannot hold the open.
  Descriptor file(::openat(current.get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(system_text(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(system_text(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(system_text(EINVAL));
  // Read straight into the text, sized by the file (tens of megabytes for some), and grown
  // while the file grows meanwhile.
  std::string content;
  int error = 0;
  std::size_t requested = static_cast<std::size_t>(info.st_size) + 1 + spare_capacity;
  const auto read_up_to = [&](char* data, std::size_t done, std::size_t end) {
    while (done < end) {
      const ssize_t got = ::read(file.get(), data + done, end - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = errno;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  };
  content.resize_and_overwrite(requested, [&](char* data, std::size_t length) { return read_up_to(data, 0, length); });
  while (error == 0 && content.size() == requested) {
    const std::size_t kept = content.size();
    requested = kept * 2;
    content.resize_and_overwrite(requested, [&](char* data, std::size_t length) { return read_up_to(data, kept, length); });
  }
  if (error != 0) return std::unexpected(system_text(error));
  return content;
}

}  // namespace brennholt::platform
