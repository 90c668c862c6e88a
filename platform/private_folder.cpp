/*
 * Works on folder trees through directory descriptors, so each step below an opened folder looks
 * up one name relative to a descriptor already held. The two recursive helpers check an entry with
 * fstatat, then act on it: removal stops at the first error, while listing skips what it cannot
 * read. The helpers pass errno numbers upward, and the public functions turn them into text.
 */
#include "platform/private_folder.hpp"

#include <cerrno>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor.hpp"

namespace brennholt::platform {
namespace {

namespace fs = std::filesystem;

// Deeper trees are not walked: no run writes them, and the walk must stay bounded.
constexpr int kMaxDepth = 64;

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// O_NOFOLLOW matters even after a caller's fstatat: a folder swapped for a link in between fails
// to open instead of leading elsewhere.
int open_folder_at(int parent, const char* name) {
  return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Empties a folder before removing it, since AT_REMOVEDIR works only on an empty one. After a
// failure, entries already removed stay gone.
std::expected<void, int> remove_at(int parent, const std::string& name, int depth) {
  struct stat info {};
  if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(errno);
  if (S_ISDIR(info.st_mode)) {
    // The top folder has depth 0, so folders at depths 0 to 63 are emptied and one at 64 ends the
    // removal with ELOOP. Each level keeps a descriptor open, so this also bounds those.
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
      // Files at depth 64 are still listed, but a folder there is passed over without an error.
      if (depth >= kMaxDepth) continue;
      Descriptor inner(open_folder_at(folder, name.c_str()));
      if (inner.get() >= 0) list_below(inner.get(), relative / name, depth + 1, files);
    } else if (S_ISREG(info.st_mode)) {
      // The cast comes first so that the product is computed in 64 bits: 2 s and 5 ns give
      // 2000000005.
      const std::int64_t ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
      files.push_back({relative / name, ns, static_cast<std::uint64_t>(info.st_size)});
    }
  }
}

}  // namespace

std::expected<fs::path, std::string> make_private_folder(const fs::path& parent, std::string_view prefix) {
  // mkdtemp overwrites the six X in place, so the pattern must be a writable string; it holds the
  // final path afterwards.
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::unexpected(system_text(errno));
  return fs::path(pattern);
}

std::expected<void, std::string> remove_folder_tree(const fs::path& folder) {
  // A bare name such as "work" has no parent path and is looked up in the current directory. The
  // folder itself goes through remove_at too, so if it is a link, only the link is removed.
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

// Descends one folder per part: for "a/b/c.txt" it opens a, then b inside it, and reads c.txt from
// b.
std::expected<std::string, FileReadError> read_file_below(const fs::path& folder, const fs::path& relative,
                                                          std::size_t max_bytes, std::size_t spare_capacity) {
  const auto failure = [](int error) { return std::unexpected(FileReadError{FileReadError::Kind::system, system_text(error)}); };
  Descriptor current(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (current.get() < 0) return failure(errno);
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  // An empty path would name the folder itself, which has no content to read.
  if (parts.empty()) return failure(EISDIR);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    // ".." is a real directory, not a link, so O_NOFOLLOW would let it climb out.
    if (parts[i] == "..") return failure(EACCES);
    Descriptor inner(open_folder_at(current.get(), parts[i].c_str()));
    if (inner.get() < 0) return failure(errno);
    current = std::move(inner);
  }
  return read_regular_file_at(current.get(), parts.back().c_str(), max_bytes, spare_capacity);
}

}  // namespace brennholt::platform
