#pragma once
// One CorelDRAW installation the connector can be installed into.

#include <cstdint>
#include <filesystem>
#include <string>

#include "corel/installer/pe_version.hpp"

namespace brennholt::corel {

inline constexpr std::uint32_t kLegacyMajor = 13;
inline constexpr std::uint32_t kFirstModernMajor = 17;

struct InstallTarget {
  std::string id;                     // 64 lower-case hexadecimal digits
  std::filesystem::path exe;          // CorelDRW.exe or CorelDRW64.exe
  std::filesystem::path destination;  // the add-in folder, or the macro project file for X3
  std::uint32_t major = 0;
  ExeArch arch = ExeArch::x86;
  bool safe = false;  // the safety verdict taken at discovery

  bool legacy() const { return major == kLegacyMajor; }
  std::filesystem::path addons_folder() const { return exe.parent_path() / "Addons"; }
};

inline std::string_view arch_name(ExeArch arch) { return arch == ExeArch::x64 ? "x64" : "x86"; }

}  // namespace brennholt::corel
