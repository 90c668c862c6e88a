#include "app/rectangle_engine_file.hpp"

#include "app/engine_digests.hpp"
#include "platform/file_digest.hpp"
#include "platform/user_folders.hpp"

namespace brennholt::app {

std::expected<std::filesystem::path, std::string> check_rectangle_engine_file(const EngineFileSpec& spec) {
  for (const auto& candidate : spec.candidates) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(candidate, error)) continue;
    auto digest = platform::sha256_file(candidate);
    if (!digest) return std::unexpected(digest.error());
    if (*digest != spec.expected_sha256) return std::unexpected(std::string("Native rectangle integrity check failed"));
    return candidate;
  }
  return std::unexpected(std::string("Native rectangle engine missing"));
}

EngineFileSpec installed_rectangle_engine() {
  EngineFileSpec spec{{}, std::string(engine_sha256(kRectangleEngineName))};
  if (auto program = platform::executable_path(); program && program->has_parent_path())
    spec.candidates.push_back(program->parent_path() / kRectangleEngineName);
  spec.candidates.push_back(std::filesystem::path(kEngineBuildFolder) / kRectangleEngineName);
  return spec;
}

}  // namespace brennholt::app
