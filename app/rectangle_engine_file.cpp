/*
 * Locates engine files by trying the program's own folder before the build's engine folder, and
 * pairs engine names with their expected SHA-256 digests. installed_rectangle_engine supplies the
 * candidates and digest that check_rectangle_engine_file tests on disk. installed_engine_setup
 * only collects folders, digests and system details, and compares no digest itself.
 */
#include "app/rectangle_engine_file.hpp"

#include "app/engine_digests.hpp"
#include "platform/cpu_features.hpp"
#include "platform/file_digest.hpp"
#include "platform/user_folders.hpp"

namespace brennholt::app {

std::expected<std::filesystem::path, std::string> check_rectangle_engine_file(const EngineFileSpec& spec) {
  for (const auto& candidate : spec.candidates) {
    std::error_code error;
    // With the error code overload, a path that cannot be examined is skipped like a missing one
    // instead of throwing.
    if (!std::filesystem::is_regular_file(candidate, error)) continue;
    auto digest = platform::sha256_file(candidate);
    // The first regular file decides the result. If it cannot be hashed or its digest differs, the
    // call fails without trying the next folder.
    if (!digest) return std::unexpected(digest.error());
    if (*digest != spec.expected_sha256) return std::unexpected(std::string("Native rectangle integrity check failed"));
    return candidate;
  }
  return std::unexpected(std::string("Native rectangle engine missing"));
}

namespace {

// Beside the program (when its own path is known), then the build's engine folder.
std::vector<std::filesystem::path> engine_folders() {
  std::vector<std::filesystem::path> folders;
  if (auto program = platform::executable_path(); program && program->has_parent_path())
    folders.push_back(program->parent_path());
  folders.emplace_back(kEngineBuildFolder);
  return folders;
}

}  // namespace

EngineFileSpec installed_rectangle_engine() {
  EngineFileSpec spec{{}, std::string(rectangle_engine_sha256())};
  for (const auto& folder : engine_folders()) spec.candidates.push_back(folder / kRectangleEngineName);
  return spec;
}

std::string_view rectangle_engine_sha256() { return engine_sha256(kRectangleEngineName); }

engines::EngineSetup installed_engine_setup() {
  engines::EngineSetup setup;
  setup.files.folders = engine_folders();
  for (const char* name : {"tivver_match", "tivver_live_match", "tivver_legacy_match", "tivver_legacy_live_match"})
    setup.files.sha256.emplace(name, engine_sha256(name));
  setup.cpu = platform::detect_cpu_features();
  std::error_code error;
  setup.temp_folder = std::filesystem::temp_directory_path(error);
  // On failure the call above leaves an empty path, so a fixed folder takes its place.
  if (error) setup.temp_folder = "/tmp";
  return setup;
}

}  // namespace brennholt::app
