/*
 * Judges from file status, access lists and registry entries whether an installation may be
 * touched. The rules build on each other: the owner test serves the access list test, which serves
 * the path tests, and the version 13 check joins these with the class registration. A fact that
 * cannot be read makes a check answer false, while a path that does not exist passes
 * is_protected_path. Nothing is cached, so an answer describes the disk and registry at the moment
 * of the call.
 */
#include "corel/installer/safety_checks.hpp"

#include <algorithm>
#include <cctype>

#include "corel/installer/registry_keys.hpp"
#include "corel/installer/target_path.hpp"
#include "platform/unicode_case.hpp"

namespace brennholt::corel {
namespace {

using platform::RegistryHive;
using platform::RegistryView;

constexpr std::string_view kWhiteSpace = " \t\r\n";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kWhiteSpace);
  // Without this return a text of nothing but white space would pass npos to substr, which throws.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

std::string_view strip_leading_quotes(std::string_view text) {
  while (text.starts_with('"')) text.remove_prefix(1);
  return text;
}

bool is_automation_switch(std::string_view piece) {
  if (piece.size() < 2 || (piece.front() != '-' && piece.front() != '/')) return false;
  piece.remove_prefix(1);
  return equals_ascii_ignoring_case(piece, "embedding") || equals_ascii_ignoring_case(piece, "automation");
}

// The 38 characters are a GUID's 32 hexadecimal digits and 4 hyphens plus the two braces. The
// value is later joined into registry key paths, and this character test keeps a backslash from
// leading to another key.
bool is_class_id(std::string_view text) {
  return text.size() == 38 && text.front() == '{' && text.back() == '}' &&
         std::all_of(text.begin() + 1, text.end() - 1,
                     [](char c) { return c == '-' || std::isxdigit(static_cast<unsigned char>(c)); });
}

std::vector<std::string> lowered_components(const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path) parts.push_back(platform::unicode_lower(part.native()));
  return parts;
}

// Comparing whole components keeps "Program Files (x86)" from counting as inside "Program Files",
// as a plain text prefix would. The strict size test rejects the root itself and also keeps
// std::equal from reading past the end of exe_parts.
bool root_contains(const fs::path& root, const std::vector<std::string>& exe_parts) {
  const auto root_parts = lowered_components(root);
  return root_parts.size() < exe_parts.size() && std::equal(root_parts.begin(), root_parts.end(), exe_parts.begin());
}

}  // namespace

std::vector<fs::path> program_files_roots(const InstallerSystem& system) {
  std::vector<fs::path> roots;
  for (const auto& folder : system.shell_program_folders()) {
    // Skipped folders do not count towards the limit of two: the list A, A, B gives A and B.
    if (!folder.is_absolute() || std::ranges::find(roots, folder) != roots.end()) continue;
    roots.push_back(folder);
    if (roots.size() == 2) break;
  }
  return roots;
}

bool is_protected_owner_sid(std::string_view sid, bool allow_creator_owner) {
  return sid == platform::kLocalSystemSid || sid == platform::kAdministratorsSid || sid == platform::kTrustedInstallerSid ||
         (allow_creator_owner && sid == platform::kCreatorOwnerSid);
}

bool security_is_protected(const platform::FileSecurity& security) {
  // The owner is tested with false because CREATOR OWNER is acceptable only in an entry, not as
  // the actual owner. A missing owner or entry list fails.
  if (!security.owner || !security.entries || !is_protected_owner_sid(*security.owner, false)) return false;
  return std::ranges::all_of(*security.entries, [](const platform::AccessEntry& entry) {
    switch (entry.type) {
      // A denying entry can only take access away, so its trustee does not matter.
      case 1: case 6: case 10: case 12:  // the access-denied kinds
        return true;
      case platform::kAccessAllowedEntry:
        // An entry without write-like bits passes for whichever trustee it names. CREATOR OWNER
        // may hold such bits only in an inherit-only entry, which does not apply to this object
        // but is passed on to its children.
        return (entry.mask & kWriteLikeAccess) == 0 ||
               is_protected_owner_sid(entry.trustee, (entry.flags & platform::kInheritOnlyFlag) != 0);
      // Other kinds of entry are not interpreted, and one of them is enough to fail the whole
      // list.
      default:
        return false;
    }
  });
}

bool has_protected_acl(const fs::path& path, const InstallerSystem& system) {
  const auto security = system.file_security(path);
  return security && security_is_protected(*security);
}

bool is_protected_path(const fs::path& path, bool want_directory, const InstallerSystem& system) {
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  // This test must come before the one on error, because the library may set the error code for a
  // missing path as well.
  if (status.type() == fs::file_type::not_found) return true;
  if (error || fs::is_symlink(status)) return false;
  if (want_directory ? !fs::is_directory(status) : !fs::is_regular_file(status)) return false;
  return has_protected_acl(path, system);
}

bool is_trusted_corel_exe(const fs::path& exe, const std::vector<fs::path>& roots, const InstallerSystem& system) {
  const auto exe_parts = lowered_components(exe);
  // The walk below shortens the path as text, so a ".." would make it examine folders other than
  // those the path really passes through.
  if (std::ranges::any_of(exe, [](const fs::path& part) { return part == "." || part == ".."; })) return false;
  const auto trusted_under = [&](const fs::path& root) {
    std::error_code error;
    const auto status = fs::symlink_status(exe, error);
    if (error || !fs::exists(status) || fs::is_symlink(status) || fs::is_directory(status)) return false;
    if (!has_protected_acl(exe, system)) return false;
    const std::string normalized_root = normalize_target_path(root);
    // Climbs from the executable's folder up to and including the root. A link, a non-folder or an
    // unprotected access list on the way ends it with false, since whoever can change a parent
    // folder can replace what lies below it.
    for (fs::path parent = exe.parent_path();; parent = parent.parent_path()) {
      const auto parent_status = fs::symlink_status(parent, error);
      if (error || !fs::is_directory(parent_status) || fs::is_symlink(parent_status)) return false;
      if (!has_protected_acl(parent, system)) return false;
      if (normalize_target_path(parent) == normalized_root) {
        const auto final_path = system.final_path(exe);
        return final_path && normalize_target_path(*final_path) == normalize_target_path(exe);
      }
      // At the top of the file system a path is its own parent; without this test the loop would
      // not end when the root is not met.
      if (parent == parent.parent_path()) return false;
    }
  };
  return std::ranges::any_of(roots, [&](const fs::path& root) { return root_contains(root, exe_parts) && trusted_under(root); });
}

bool local_server_matches_exe(std::string_view command_line, const fs::path& exe) {
  const std::string_view text = strip_leading_quotes(trim(command_line));
  // Lower-casing only ASCII keeps the byte count, so the position found in lower is valid in text
  // as well.
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  const auto at = lower.find(".exe");
  if (at == std::string::npos) return false;
  const std::string_view exe_part = text.substr(0, at + 4);
  // For "C:\X\CorelDRW.exe" /Automation, with the quotes, the leading quote is already gone,
  // exe_part is C:\X\CorelDRW.exe, and the rest loses its closing quote and blank to become
  // /Automation. A further word such as /extra makes the answer false.
  const std::string_view rest = trim(strip_leading_quotes(text.substr(at + 4)));
  for (std::size_t at_word = rest.find_first_not_of(kWhiteSpace); at_word != std::string_view::npos;) {
    const auto end = std::min(rest.find_first_of(kWhiteSpace, at_word), rest.size());
    if (!is_automation_switch(rest.substr(at_word, end - at_word))) return false;
    at_word = rest.find_first_not_of(kWhiteSpace, end);
  }
  return normalize_target_text(exe_part) == normalize_target_path(exe);
}

bool is_safe_legacy_target(const fs::path& exe, const fs::path& project, const std::vector<fs::path>& roots,
                           const InstallerSystem& system) {
  if (!is_trusted_corel_exe(exe, roots, system)) return false;
  // For a project Draw/GMS/Brennholt.gms this checks Draw, then GMS, then the file.
  const fs::path gms = project.parent_path();
  if (!is_protected_path(gms.parent_path(), true, system) || !is_protected_path(gms, true, system) ||
      !is_protected_path(project, false, system))
    return false;
  const auto& registry = *system.registry;
  const auto class_id = registry.string_value(RegistryHive::local_machine, RegistryView::bits32, class_key(13), "");
  if (!class_id || !is_class_id(*class_id)) return false;
  // Windows lets a user's own class registration take precedence over the machine's. Both keys
  // must therefore be absent in both views, and a presence that cannot be determined refuses the
  // target too.
  for (const auto view : {RegistryView::bits32, RegistryView::bits64}) {
    for (const auto& key : {application_key(13), class_id_key(*class_id)})
      if (registry.key_presence(RegistryHive::current_user, view, key) != platform::KeyPresence::absent) return false;
  }
  const auto server = registry.string_value(RegistryHive::local_machine, RegistryView::bits32, local_server_key(*class_id), "");
  return server && local_server_matches_exe(*server, exe);
}

}  // namespace brennholt::corel
