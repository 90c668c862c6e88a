#pragma once
// The package identity of an installation that runs packaged, and the per-user folder the
// packaged form of the program keeps its files under. A seam: no packaging exists on this
// system, so the system identity reports none; tests give one.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace brennholt::platform {

inline constexpr const char* kUnresolvedLocalAppData = "Cannot resolve local application data";

struct PackageIdentity {
  // The package family name, nothing when the program is not packaged.
  std::function<std::optional<std::string>()> family_name;
  // The application user model id as the system reports it, nothing when it reports none.
  std::function<std::optional<std::string>()> application_user_model_id;
  // The real per-user application-data folder (never a package's redirected view), or the
  // text kUnresolvedLocalAppData.
  std::function<std::expected<std::filesystem::path, std::string>()> local_app_data;
};

// This system's: never packaged; the application-data folder is the per-user base folder.
PackageIdentity system_package_identity();

}  // namespace brennholt::platform
