/*
 * Answers the installer panel's commands over a given InstallerSystem: listing the installations,
 * installing into chosen ones and starting one of them. The scan takes the process snapshot,
 * desktop line and workstation flag once, then turns each found installation into a JSON row
 * through the label, verified and state helpers. Opening scans afresh, so an id is matched against
 * what is found now and not against an earlier answer. Installing and opening pass failures on as
 * error words in std::expected, while the scan has no error result.
 */
#include "corel/installer/installer_commands.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "corel/installer/addon_payload.hpp"
#include "corel/installer/discovery.hpp"
#include "corel/installer/install_run.hpp"
#include "corel/installer/legacy_install.hpp"
#include "corel/installer/running_check.hpp"

namespace brennholt::corel {
namespace {

using ordered_json = nlohmann::ordered_json;

std::string versioned(std::string_view name, std::uint32_t major) {
  return "CorelDRAW " + std::string(name) + " / v" + std::to_string(major);
}

bool destination_exists(const InstallTarget& target) {
  std::error_code error;
  // Looks at the path itself without following a link, so a dangling link still counts as
  // something there; a failed query counts as nothing there.
  const auto status = fs::symlink_status(target.destination, error);
  return !error && fs::exists(status);
}

// The order decides: an intact project or payload is reported first, and mere existence then
// separates repair from missing. The payload of an unsafe modern target is not examined, so such a
// target is never "current".
std::string scan_state(const InstallTarget& target, std::string_view line) {
  if (target.legacy() && gms_project_present(target)) return "gms_present";
  if (!target.legacy() && target.safe && addon_payload_state(target.destination, target.arch, line)) return "current";
  return destination_exists(target) ? "repair" : "missing";
}

bool connector_in_place(const InstallTarget& target, std::string_view line) {
  return target.legacy() ? gms_project_present(target) : addon_payload_state(target.destination, target.arch, line);
}

}  // namespace

std::string corel_version_label(std::uint32_t major) {
  if (major == kLegacyMajor) return "CorelDRAW X3 / v13 · GMS";
  // Major 17 gives X7 and 18 gives X8. Further down, 19 gives 2017 and 23 gives 2021, while from
  // 25 on the offset is one higher: 25 gives 2024 and 27 gives 2026.
  if (major == 17 || major == 18) return versioned("X" + std::to_string(major - 10), major);
  if (major >= 19 && major <= 23) return versioned(std::to_string(major + 1998), major);
  if (major == 24) return versioned("2022/2023", major);
  if (major >= 25 && major <= 27) return versioned(std::to_string(major + 1999), major);
  return "CorelDRAW v" + std::to_string(major);
}

// Majors 13 and 17 count for both architectures, so they are tested before x86 is refused. For
// example, 21 is verified as x64 but not as x86, and 24 is not verified in either.
bool corel_version_verified(std::uint32_t major, ExeArch arch, bool recent_workstation) {
  if (major == kLegacyMajor || major == 17) return true;
  if (arch == ExeArch::x86) return false;
  if (major == 21 || major == 22 || major == 25) return true;
  return (major == 26 || major == 27) && recent_workstation;
}

std::string corel_toolbar_scan(const InstallerSystem& system) {
  const auto snapshot = corel_running_at(system);
  // Without a desktop line the scan still lists the targets and compares their payload against an
  // empty line.
  const std::string line = desktop_target_line(system).value_or("");
  const bool recent = system.recent_workstation();
  ordered_json rows = ordered_json::array();
  for (const auto& target : scan_corel_installations(system)) {
    rows.push_back({{"id", target.id},
                    {"label", corel_version_label(target.major)},
                    {"arch", arch_name(target.arch)},
                    {"destination", target.destination.string()},
                    {"safe", target.safe},
                    {"running", corel_running_at(snapshot, target)},
                    {"verified", corel_version_verified(target.major, target.arch, recent)},
                    {"legacy", target.legacy()},
                    {"state", scan_state(target, line)}});
  }
  const bool packaged = system.identity.application_user_model_id && system.identity.application_user_model_id();
  // A path that is not valid UTF-8 gets replacement characters; the strict default would throw and
  // lose the whole answer.
  return ordered_json{{"packaged", packaged}, {"targets", std::move(rows)}}.dump(-1, ' ', false,
                                                                                   nlohmann::json::error_handler_t::replace);
}

std::expected<std::string, std::string> corel_toolbar_install(std::span<const std::string> ids, const InstallerSystem& system) {
  const auto answer = install_corel_toolbar(ids, system);
  if (!answer) return std::unexpected(answer.error());
  ordered_json entries = ordered_json::array();
  for (const auto& [id, state] : *answer) entries.push_back({{"id", id}, {"state", state}});
  return entries.dump();
}

std::expected<void, std::string> corel_toolbar_open(std::string_view id, const InstallerSystem& system) {
  if (!is_toolbar_target_id(id)) return std::unexpected(std::string(kInvalidSelection));
  const auto targets = scan_corel_installations(system);
  // An unsafe target ends in the same not_found as an unknown id.
  const auto it = std::ranges::find_if(targets, [&](const InstallTarget& t) { return t.id == id && t.safe; });
  if (it == targets.end()) return std::unexpected(std::string(kOpenNotFound));
  // A running program is a success with nothing started, decided before the desktop line and the
  // connector are looked at.
  if (corel_running_at(corel_running_at(system), *it)) return {};
  const auto line = desktop_target_line(system);
  if (!line) return std::unexpected(std::string(kOpenFailed));
  if (!connector_in_place(*it, *line)) return std::unexpected(std::string(kOpenNotFound));
  if (!system.start_program || !system.start_program(it->exe)) return std::unexpected(std::string(kOpenFailed));
  return {};
}

}  // namespace brennholt::corel
