/*
 * Supplies an identity whose names are always empty and whose data folder is looked up afresh at
 * each call.
 */
#include "platform/package_identity.hpp"

#include "platform/user_folders.hpp"

namespace brennholt::platform {

PackageIdentity system_package_identity() {
  return PackageIdentity{
      .family_name = [] { return std::optional<std::string>(); },
      .application_user_model_id = [] { return std::optional<std::string>(); },
      .local_app_data = []() -> std::expected<std::filesystem::path, std::string> {
        auto base = user_base_folder();
        // Callers get this fixed text in place of the lookup's own error.
        if (!base) return std::unexpected(kUnresolvedLocalAppData);
        return *base;
      },
  };
}

}  // namespace brennholt::platform
