/*
 * Supplies a launcher that ignores its three arguments, starts nothing and always reports the same
 * refusal.
 */
#include "platform/elevated_launcher.hpp"

namespace brennholt::platform {

ElevatedLauncher system_elevated_launcher() {
  return [](const std::filesystem::path&, const std::string&,
            const std::filesystem::path&) -> std::expected<ElevatedProcessWait, std::uint32_t> {
    return std::unexpected(kErrorElevationRequired);
  };
}

}  // namespace brennholt::platform
