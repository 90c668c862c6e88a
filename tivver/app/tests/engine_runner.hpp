#pragma once
// Test helper: runs an engine program as the desktop program does, in a folder of its own,
// and reads the files it leaves there.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tivver/util/tests/run_child.hpp"

namespace tivver::testing {

inline ChildResult run_engine_program(const std::string& program, const TempDir& folder,
                                      std::vector<std::string> arguments,
                                      ChildOptions options = {}) {
  arguments.insert(arguments.begin(), program);
  options.working_directory = folder.path.string();
  return run_child(arguments, options);
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace tivver::testing
