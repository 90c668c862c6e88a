#pragma once
// Finding the engine files: the rectangle engine, checked before a rectangle job is entered,
// and the irregular-nesting engines with what their runs need from the installation.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engines/engine_file.hpp"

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

// The digest of the rectangle engine that ships with the program.
std::string_view rectangle_engine_sha256();

// The irregular-nesting engines beside the program, then in the build's engine folder, with
// their digests; this processor's features; the system's temporary folder.
engines::EngineSetup installed_engine_setup();

}  // namespace brennholt::app
