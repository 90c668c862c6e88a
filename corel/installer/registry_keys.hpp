#pragma once
// The registry keys the installer reads.

#include <cstdint>
#include <string>
#include <string_view>

namespace brennholt::corel {

inline constexpr std::string_view kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// "SOFTWARE\Classes\CorelDRAW.Application.<major>"
inline std::string application_key(std::uint32_t major) {
  return "SOFTWARE\\Classes\\CorelDRAW.Application." + std::to_string(major);
}
// The application key's "CLSID" subkey, whose default value is the class id.
inline std::string class_key(std::uint32_t major) { return application_key(major) + "\\CLSID"; }
inline std::string class_id_key(std::string_view class_id) { return "SOFTWARE\\Classes\\CLSID\\" + std::string(class_id); }
inline std::string local_server_key(std::string_view class_id) { return class_id_key(class_id) + "\\LocalServer32"; }

}  // namespace brennholt::corel
