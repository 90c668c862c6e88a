#pragma once
// What another local program can put in the place of a file the program reads or writes: a
// link to a file outside (which must stay untouched), a dangling link, a folder with something
// in it, a named pipe nobody writes to (which would hold a blocking open for good).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace brennholt::testing {

enum class Intruder { link, dangling_link, folder, pipe };
inline constexpr Intruder kIntruders[] = {Intruder::link, Intruder::dangling_link, Intruder::folder, Intruder::pipe};

inline const char* intruder_name(Intruder intruder) {
  switch (intruder) {
    case Intruder::link: return "link";
    case Intruder::dangling_link: return "dangling link";
    case Intruder::folder: return "folder";
    case Intruder::pipe: return "pipe";
  }
  return "";
}

// The reader's text for the intruder.
inline std::string not_regular_text(Intruder intruder) {
  const char* kind = intruder == Intruder::folder ? "a folder" : intruder == Intruder::pipe ? "a named pipe" : "a symbolic link";
  return std::string("not a regular file (") + kind + ")";
}

// Puts the intruder at `path`; a link points to `outside` (a dangling one beside it).
inline void place_intruder(Intruder intruder, const std::filesystem::path& path, const std::filesystem::path& outside) {
  switch (intruder) {
    case Intruder::link:
      std::filesystem::create_symlink(outside, path);
      break;
    case Intruder::dangling_link:
      std::filesystem::create_symlink(outside.parent_path() / "nothing-here", path);
      break;
    case Intruder::folder:
      std::filesystem::create_directories(path / "inside");
      break;
    case Intruder::pipe:
      ::mkfifo(path.c_str(), 0600);
      break;
  }
}

inline void remove_intruder(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Whether anything stands at `path`, a dangling link included.
inline bool entry_exists_at(const std::filesystem::path& path) {
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

inline bool is_plain_file(const std::filesystem::path& path) {
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(path));
}

// A file outside the folders under test, that links point to.
struct OutsideFile {
  std::filesystem::path path;
  explicit OutsideFile(const std::filesystem::path& folder) : path(folder / "theirs.txt") {
    std::ofstream(path, std::ios::binary) << kContent;
  }
  bool untouched() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str() == kContent;
  }
  static constexpr const char* kContent = "someone else's file";
};

}  // namespace brennholt::testing
