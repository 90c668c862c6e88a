#include "exchange/dxf_version.hpp"

#include <array>
#include <charconv>

namespace brennholt::exchange {
namespace {

struct VersionName {
  std::string_view acadver;
  std::string_view name;
};

constexpr std::array<VersionName, 21> kVersionNames{{
    {"MC0.0", "Version_1_0"},  {"AC1.2", "Version_1_2"},   {"AC1.40", "Version_1_40"}, {"AC1.50", "Version_2_05"},
    {"AC2.10", "Version_2_10"}, {"AC2.21", "Version_2_21"}, {"AC2.22", "Version_2_22"}, {"AC1001", "Version_2_22"},
    {"AC1002", "Version_2_5"}, {"AC1003", "Version_2_6"},  {"AC1004", "R9"},           {"AC1006", "R10"},
    {"AC1009", "R12"},         {"AC1012", "R13"},          {"AC1014", "R14"},          {"AC1015", "R2000"},
    {"AC1018", "R2004"},       {"AC1021", "R2007"},        {"AC1024", "R2010"},        {"AC1027", "R2013"},
    {"AC1032", "R2018"},
}};

constexpr std::array<VersionName, 3> kExportVersions{{{"AC1012", "R13"}, {"AC1015", "R2000"}, {"AC1032", "R2018"}}};

constexpr std::string_view kHeaderless = "R12";

// The number of an "AC1xxx" code, or 0.
int release_number(std::string_view acadver) {
  if (!acadver.starts_with("AC") || acadver.size() != 6) return 0;
  int number = 0;
  auto [end, error] = std::from_chars(acadver.data() + 2, acadver.data() + acadver.size(), number);
  return error == std::errc{} && end == acadver.data() + acadver.size() ? number : 0;
}

}  // namespace

std::string dxf_version_name(std::string_view acadver) {
  if (acadver.empty()) return std::string(kHeaderless);
  for (const VersionName& entry : kVersionNames)
    if (entry.acadver == acadver) return std::string(entry.name);
  const int release = release_number(acadver);
  std::string_view newest = kHeaderless;
  for (const VersionName& entry : kVersionNames) {
    const int known = release_number(entry.acadver);
    if (known > 0 && known <= release) newest = entry.name;
  }
  return std::string(newest);
}

std::optional<std::string_view> dxf_export_acadver(std::string_view version) {
  for (const VersionName& entry : kExportVersions)
    if (entry.name == version) return entry.acadver;
  return std::nullopt;
}

}  // namespace brennholt::exchange
