#pragma once
// A bridge folder under a test's own LOCALAPPDATA, and CorelDRAW played by fakes: the
// process query answers the text a test sets (or fails), files are written as the
// receivers write them, and the program never counts as elevated.

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "corel/bridge_folder.hpp"
#include "corel/corel_bridge.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::corel::testing {

inline constexpr const char* kModernRow = "4812\tCorelDRW.exe\t24\tC:\\Program Files\\Corel\\CorelDRAW Graphics Suite 2022\\Programs64\\CorelDRW.exe\n";
inline constexpr const char* kX3Row = "1200\tCorelDRW.exe\t13\tC:\\Program Files (x86)\\Corel\\CorelDRAW Graphics Suite 13\\Programs\\CorelDRW.exe\n";

struct FakeCorel {
  brennholt::testing::TestFolder home;
  brennholt::testing::ScopedEnv local{"LOCALAPPDATA", home.path().c_str()};
  std::string listing;
  std::optional<std::string> query_failure;
  int queries = 0;
  CorelBridge bridge{
      .identity = platform::system_package_identity(),
      .processes = [this]() -> std::expected<std::string, std::string> {
        ++queries;
        if (query_failure) return std::unexpected(*query_failure);
        return listing;
      },
      .script_host = platform::child_process_script_host(),
      .elevated = [] { return false; },
      .script_limit = kScriptHostLimit,
  };

  fs::path folder() const { return home.path() / "VELMORA" / "CorelBridge"; }
  fs::path file(std::string_view name) const { return folder() / name; }
  bool has(std::string_view name) const { return fs::exists(fs::symlink_status(file(name))); }

  void write(std::string_view name, std::string_view text) const {
    fs::create_directories(folder());
    std::ofstream(file(name), std::ios::binary) << text;
  }
  std::string read(std::string_view name) const { return read_path(file(name)); }

  // Sets the file's modification time `seconds` before now (after now when negative); a link's
  // own time, not its target's.
  void age(std::string_view name, double seconds) const {
    const auto when = std::chrono::system_clock::now() -
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ::utimensat(AT_FDCWD, file(name).c_str(), times, AT_SYMLINK_NOFOLLOW);
  }

  static std::string read_path(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// A fixture file of corel/tests/fixtures.
inline std::string fixture(std::string_view name) {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  return FakeCorel::read_path(fs::path(source ? source : ".") / "corel" / "tests" / "fixtures" / name);
}

}  // namespace brennholt::corel::testing
