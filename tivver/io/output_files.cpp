/*
 * Checks run names, builds result paths from them and writes the JSON and SVG files through POSIX
 * descriptors. The path builders paste in the name as given, so check_run_name has to accept it
 * first. Both writers open with create_or_truncate, write, close with close_file and log last, so
 * a success line follows a successful close. The first failure ends the write and comes back as an
 * Error, with whatever reached the file left in place.
 */
#include "tivver/io/output_files.hpp"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "tivver/io/detail/fd_stream.hpp"
#include "tivver/io/instance_json.hpp"
#include "tivver/util/utf8.hpp"

namespace tivver {

namespace {

constexpr char kParentFolderError[] = "could not create parent directory for svg file";

Error file_error(std::string_view what, const std::filesystem::path& path, int error_number) {
  return make_error(fmt::format("could not {} {}", what, path.string()), std::strerror(error_number));
}

// Other processes may read, replace or delete the file meanwhile.
std::expected<int, Error> create_or_truncate(const std::filesystem::path& path) {
  // An existing file is emptied at once, before any new content is produced. O_CLOEXEC keeps the
  // descriptor out of programs the process starts, and the umask narrows 0666.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(file_error("create", path, errno));
  return fd;
}

std::expected<void, Error> close_file(int fd, const std::filesystem::path& path) {
  // A delayed write failure can first surface at close, hence the wording "write". EINTR counts as
  // closed: on Linux the descriptor is already released, and a second close could hit one reused
  // by another thread.
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(file_error("write", path, errno));
  return {};
}

// The canonical absolute path when it can be had, otherwise the path as given: the message
// only tells the user where to look, and the file is written either way.
std::string path_for_log(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return path.string();
  std::string text = canonical.string();
  return is_valid_utf8(text) ? text : path.string();
}

bool info_lines_pass() { return spdlog::default_logger_raw()->should_log(spdlog::level::info); }

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::expected<void, Error> check_run_name(std::string_view name) {
  const auto refuse = [name](std::string reason) -> std::expected<void, Error> {
    return std::unexpected(make_error(fmt::format("invalid instance name \"{}\"", name), std::move(reason)));
  };
  if (name.empty()) return refuse("the name is empty; it names the output files");
  if (name == "." || name == "..") return refuse("the name refers to a folder");
  for (const char c : name) {
    if (is_separator(c)) return refuse("the name contains a path separator");
    if (c == '\0') return refuse("the name contains a NUL character");
  }
  // Counted in bytes, not characters: "final_.json" takes 11 of 255, so a name of 244 bytes passes
  // and one of 245 is refused. The ".svg" and "sols_" names are shorter and fit too.
  if (name.size() > kMaxRunNameBytes) {
    return refuse(fmt::format("the name is longer than {} bytes", kMaxRunNameBytes));
  }
  return {};
}

std::filesystem::path final_json_path(const std::filesystem::path& output_folder,
                                      std::string_view name) {
  return output_folder / fmt::format("final_{}.json", name);
}

std::filesystem::path final_svg_path(const std::filesystem::path& output_folder,
                                     std::string_view name) {
  return output_folder / fmt::format("final_{}.svg", name);
}

std::filesystem::path intermediate_folder(const std::filesystem::path& output_folder,
                                          std::string_view name) {
  return output_folder / fmt::format("sols_{}", name);
}

std::expected<void, Error> write_json_file(const ExtSPOutput& output,
                                           const std::filesystem::path& path) {
  const auto fd = create_or_truncate(path);
  if (!fd) return std::unexpected(fd.error());
  detail::FdStreamBuf buffer(*fd);
  std::ostream out(&buffer);
  write_ext_output(output, out);
  // Bytes still held in the buffer go out here, so the error check below also covers the tail of
  // the document.
  out.flush();
  if (buffer.error() != 0) {
    ::close(*fd);
    return std::unexpected(file_error("write", path, buffer.error()));
  }
  if (auto closed = close_file(*fd, path); !closed) return closed;
  if (info_lines_pass()) spdlog::info("[IO] json exported to file://{}", path_for_log(path));
  return {};
}

std::expected<void, Error> write_svg_file(const svg::SvgElement& document,
                                          const std::filesystem::path& path,
                                          LogLevel message_level) {
  // A bare file name has an empty parent, for which there is no folder to create. Folders that
  // already exist are no error.
  if (path.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(make_error(kParentFolderError, error.message()));
  }
  const auto fd = create_or_truncate(path);
  if (!fd) return std::unexpected(fd.error());
  const std::string text = svg::svg_text(document);
  std::size_t written = 0;
  // write may take fewer bytes than offered: of 10,000 bytes, a first call taking 4,096 leaves
  // 5,904 to send from offset 4,096. An interrupted call is repeated from the same offset.
  while (written < text.size()) {
    const ssize_t got = ::write(*fd, text.data() + written, text.size() - written);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      const int write_errno = errno;
      ::close(*fd);
      return std::unexpected(file_error("write", path, write_errno));
    }
    written += static_cast<std::size_t>(got);
  }
  if (auto closed = close_file(*fd, path); !closed) return closed;
  if (message_level <= LogLevel::info && info_lines_pass()) {
    spdlog::info("[IO] svg exported to file://{}", path_for_log(path));
  }
  return {};
}

}  // namespace tivver
