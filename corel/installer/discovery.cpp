/*
 * Collects places where CorelDRAW may be installed, narrows them to one existing executable per
 * folder, and turns each into a target with a destination and a safety verdict.
 * scan_corel_installations runs the steps in order. The collectors append to one shared candidate
 * list through find_corel_exe, which does not look at the disk, so wrong guesses and repeats are
 * expected until one_per_folder drops them. The program folder roots are read once and serve both
 * the folder search and the safety checks.
 */
#include "corel/installer/discovery.hpp"

#include <algorithm>

#include "corel/installer/registry_keys.hpp"
#include "corel/installer/safety_checks.hpp"
#include "corel/installer/target_path.hpp"
#include "platform/unicode_case.hpp"

namespace brennholt::corel {
namespace {

using platform::RegistryHive;
using platform::RegistryView;

// The status is that of the entry itself, so linked folders are left out. Directory order is
// unspecified; sorting makes the result repeatable. A listing that fails midway returns what it
// had found.
std::vector<fs::path> plain_subfolders(const fs::path& folder) {
  std::vector<fs::path> folders;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code status_error;
    const auto status = it->symlink_status(status_error);
    if (!status_error && fs::is_directory(status)) folders.push_back(it->path());
  }
  std::ranges::sort(folders);
  return folders;
}

// Searches two levels below Corel, so both Corel/Suite/Programs64 and Corel/Suite/Inner/Programs64
// are found.
void collect_program_folders(const std::vector<fs::path>& roots, std::vector<fs::path>& candidates) {
  for (const auto& root : roots) {
    for (const auto& suite : plain_subfolders(root / "Corel")) {
      find_corel_exe(suite, candidates);
      for (const auto& inner : plain_subfolders(suite)) find_corel_exe(inner, candidates);
    }
  }
}

// Removes quotes at both ends only; those inside stay. Text that is empty or all quotes gives an
// empty string.
std::string strip_quotes(std::string text) {
  const auto first = text.find_first_not_of('"');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of('"') - first + 1);
}

void collect_uninstall_entries(const platform::RegistryReader& registry, RegistryView view,
                               std::vector<fs::path>& candidates) {
  const auto entries = registry.subkeys(RegistryHive::local_machine, view, kUninstallKey);
  if (!entries) return;
  for (const auto& entry : *entries) {
    const std::string key = std::string(kUninstallKey) + "\\" + entry;
    const auto name = registry.string_value(RegistryHive::local_machine, view, key, "DisplayName").value_or("");
    // A missing display name was read as empty text, so such an entry is skipped here as well.
    if (platform::unicode_lower(name).find("coreldraw") == std::string::npos) continue;
    if (const auto location = registry.string_value(RegistryHive::local_machine, view, key, "InstallLocation"))
      find_corel_exe(strip_quotes(*location), candidates);
  }
}

// Takes two lookups per version: the class key gives the class id, and the server key of that id
// gives the command line that starts the program.
void collect_class_registrations(const platform::RegistryReader& registry, RegistryView view,
                                 std::vector<fs::path>& candidates) {
  for (std::uint32_t major = kLegacyMajor; major <= kLastRegisteredMajor; ++major) {
    const auto class_id = registry.string_value(RegistryHive::local_machine, view, class_key(major), "");
    if (!class_id) continue;
    const auto server = registry.string_value(RegistryHive::local_machine, view, local_server_key(*class_id), "");
    if (!server) continue;
    // Without any character other than quotes the search returns npos; the clamp to the size then
    // gives an empty view, where substr would otherwise throw.
    const std::string_view command = std::string_view(*server).substr(std::min(server->find_first_not_of('"'), server->size()));
    std::string lower(command);
    // Lowering only ASCII letters keeps the length, so a position found in lower is also right in
    // command.
    std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    const auto at = lower.find(".exe");
    if (at == std::string::npos) continue;
    // Cutting after ".exe" drops a closing quote and any arguments. For
    // C:/A/Programs64/CorelDRW.exe the match is at 24, 28 characters are kept, and the parent
    // folder is C:/A/Programs64.
    find_corel_exe(fs::path(std::string(command.substr(0, at + 4))).parent_path(), candidates);
  }
}

bool is_plain_local_file(const fs::path& path) {
  // This test comes first, so a path it refuses is not looked up on disk.
  if (!is_local_absolute_path(path)) return false;
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(path, error)) && !error;
}

// One candidate per folder: sorted by normalised text, so CorelDRW.exe precedes CorelDRW64.exe.
std::vector<fs::path> one_per_folder(const std::vector<fs::path>& candidates) {
  std::vector<std::pair<std::string, fs::path>> kept;
  for (const auto& candidate : candidates)
    if (is_plain_local_file(candidate)) kept.emplace_back(normalize_target_path(candidate), candidate);
  // Sorting puts paths of the same folder side by side, which lets the loop compare with the
  // previous folder alone. The dot sorts before the digit 6, hence the order of the two names.
  std::ranges::stable_sort(kept, {}, &std::pair<std::string, fs::path>::first);
  std::vector<fs::path> chosen;
  std::string_view previous_folder;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::string_view folder = normalized_parent(kept[i].first);
    // The index test keeps the first path from being compared with the still empty
    // previous_folder.
    if (i > 0 && folder == previous_folder) continue;
    previous_folder = folder;
    chosen.push_back(kept[i].second);
  }
  return chosen;
}

// An unsafe target is still returned, with safe false, so that a request for it can be answered as
// unsafe. Nothing is returned when the version cannot be read or neither install method fits.
std::optional<InstallTarget> target_of(const fs::path& exe, const std::vector<fs::path>& roots, const InstallerSystem& system) {
  const auto facts = read_exe_version(exe);
  if (!facts) return std::nullopt;
  InstallTarget target{target_id(exe), exe, {}, facts->major, facts->arch, false};
  if (target.major == kLegacyMajor && target.arch == ExeArch::x86) {
    const fs::path suite = exe.parent_path().parent_path();
    // The parent of a root is the root itself, so an executable lying directly in a root has no
    // suite folder above it and is rejected.
    if (suite.empty() || suite == exe.parent_path()) return std::nullopt;
    target.destination = suite / "Draw" / "GMS" / "Brennholt.gms";
    target.safe = is_safe_legacy_target(exe, target.destination, roots, system);
  } else if (target.major >= kFirstModernMajor) {
    target.destination = target.addons_folder() / "Brennholt0153";
    // The destination must be set before this line, since it is one of the paths checked.
    target.safe = is_trusted_corel_exe(exe, roots, system) && is_protected_path(target.addons_folder(), true, system) &&
                  is_protected_path(target.destination, true, system);
  } else {
    return std::nullopt;
  }
  return target;
}

}  // namespace

void find_corel_exe(const fs::path& folder, std::vector<fs::path>& candidates) {
  // The first two always pass the name test below; the third passes only if the caller already
  // gave a Programs folder, as the class registrations do.
  for (const fs::path& candidate_folder : {folder / "Programs64", folder / "Programs", folder}) {
    const std::string last = candidate_folder.filename().string();
    if (!equals_ascii_ignoring_case(last, "programs") && !equals_ascii_ignoring_case(last, "programs64")) continue;
    candidates.push_back(candidate_folder / "CorelDRW.exe");
    candidates.push_back(candidate_folder / "CorelDRW64.exe");
  }
}

std::vector<InstallTarget> scan_corel_installations(const InstallerSystem& system) {
  const auto roots = program_files_roots(system);
  std::vector<fs::path> candidates;
  collect_program_folders(roots, candidates);
  for (const auto view : {RegistryView::bits64, RegistryView::bits32}) {
    collect_uninstall_entries(*system.registry, view, candidates);
    collect_class_registrations(*system.registry, view, candidates);
  }
  std::vector<InstallTarget> targets;
  for (const auto& exe : one_per_folder(candidates))
    if (auto target = target_of(exe, roots, system)) targets.push_back(std::move(*target));
  // Targets equal in major and bitness keep the path order from one_per_folder, because the sort
  // is stable.
  std::ranges::stable_sort(targets, [](const InstallTarget& a, const InstallTarget& b) {
    if (a.major != b.major) return a.major > b.major;
    return a.arch == ExeArch::x64 && b.arch == ExeArch::x86;
  });
  return targets;
}

}  // namespace brennholt::corel
