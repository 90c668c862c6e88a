#pragma once
// Finding and checking the rectangle engine before a rectangle job is entered.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace brennholt::app {

inline constexpr const char* kRectangleEngineName = "brennholt_rectangle";

struct EngineFileSpec {
  std::vector<std::filesystem::path> candidates;  // looked at in this order
  std::string expected_sha256;                    // of the build that ships with the program
};

// The first candidate that is a regular file, if its digest is the expected one.
std::expected<std::filesystem::path, std::string> check_rectangle_engine_file(const EngineFileSpec& spec);

// Beside the program first, then the build's own engine folder.
EngineFileSpec installed_rectangle_engine();

}  // namespace brennholt::app
