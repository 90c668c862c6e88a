/*
 * A test fills the fields of FakeMachine, then hands the result of system() to the installer code.
 * The functions in it read those fields when they are called, so a later change to open_to_users,
 * processes or the registry is seen by a system made earlier. They hold a pointer to the machine,
 * which must therefore outlive each system made from it and must not be moved meanwhile.
 */
#pragma once
// A Windows machine played on a temporary folder: its two program folders, a registry in
// both views, file security that is protected unless a test opens a path to Users, and a
// process list a test sets (or makes unreadable).

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "corel/installer/installer_system.hpp"
#include "corel/installer/registry_keys.hpp"
#include "corel/installer/tests/pe_fixture.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::corel::testing {

using platform::RegistryHive;
using platform::RegistryView;

// Two maps share the same lower-cased key: keys_ holds the values, and names_ the spelling last
// used, so that lookups ignore case while subkeys can answer the original spelling.
class FakeRegistry final : public platform::RegistryReader {
 public:
  void set(RegistryHive hive, RegistryView view, std::string key, std::string name, std::string value) {
    keys_[{hive, view, lower(key)}].insert_or_assign(lower(name), std::move(value));
    names_[{hive, view, lower(key)}] = key;
  }
  void add_key(RegistryHive hive, RegistryView view, const std::string& key) {
    // The subscript alone creates an empty value map, which makes the key present; values already
    // stored under it stay.
    keys_[{hive, view, lower(key)}];
    names_[{hive, view, lower(key)}] = key;
  }

  std::optional<std::vector<std::string>> subkeys(RegistryHive hive, RegistryView view, std::string_view key) const override {
    // The closing backslash keeps a sibling such as "UninstallOld" from matching "Uninstall".
    const std::string prefix = lower(std::string(key)) + "\\";
    std::set<std::string> found;
    for (const auto& [where, original] : names_) {
      if (std::get<0>(where) != hive || std::get<1>(where) != view || !std::get<2>(where).starts_with(prefix)) continue;
      // ASCII lower-casing keeps the length, so the prefix size also fits the original spelling.
      // For the key SOFTWARE\Classes a stored SOFTWARE\Classes\CLSID\{id} leaves CLSID\{id} and
      // yields CLSID; the set merges repeats and sorts the names.
      const std::string rest = original.substr(prefix.size());
      found.insert(rest.substr(0, rest.find('\\')));
    }
    // A key without children answers nothing, just like one that does not exist.
    if (found.empty()) return std::nullopt;
    return std::vector<std::string>(found.begin(), found.end());
  }
  std::optional<std::string> string_value(RegistryHive hive, RegistryView view, std::string_view key,
                                          std::string_view name) const override {
    const auto it = keys_.find({hive, view, lower(std::string(key))});
    if (it == keys_.end()) return std::nullopt;
    const auto value = it->second.find(lower(std::string(name)));
    if (value == it->second.end()) return std::nullopt;
    return value->second;
  }
  // Looks for the exact key. A parent that exists only as part of a longer stored path is absent
  // here, though subkeys can still list its children.
  platform::KeyPresence key_presence(RegistryHive hive, RegistryView view, std::string_view key) const override {
    return keys_.contains({hive, view, lower(std::string(key))}) ? platform::KeyPresence::present
                                                                 : platform::KeyPresence::absent;
  }

 private:
  using Where = std::tuple<RegistryHive, RegistryView, std::string>;
  static std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
  }
  std::map<Where, std::map<std::string, std::string>> keys_;
  std::map<Where, std::string> names_;
};

// Administrators own the object, the system has full access and Users may read and run, which
// satisfies security_is_protected.
inline platform::FileSecurity protected_security() {
  return {platform::kAdministratorsSid,
          std::vector<platform::AccessEntry>{{0, 0, platform::kFullAccess, platform::kLocalSystemSid},
                                             {0, 0, platform::kReadExecuteAccess, platform::kUsersSid}}};
}

inline void write_bytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so the file is closed and its bytes are written out at the end of
  // this statement. An existing file is replaced.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct FakeMachine {
  // Must stay the first member: the two program folders are initialised from its path, and members
  // are initialised in the order of their declaration.
  brennholt::testing::TestFolder home;
  fs::path program_files = home.path() / "Program Files";
  fs::path program_files_x86 = home.path() / "Program Files (x86)";
  std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
  std::set<fs::path> open_to_users;  // paths whose access list lets Users write
  // An empty list means that no CorelDRAW runs. No list at all plays an unreadable process list,
  // which corel_running_at counts as running.
  std::optional<std::vector<platform::ProcessImage>> processes = std::vector<platform::ProcessImage>{};

  FakeMachine() {
    fs::create_directories(program_files);
    fs::create_directories(program_files_x86);
  }

  InstallerSystem system() {
    InstallerSystem s;
    // The add-in library of a build without the Windows libraries is a placeholder; these
    // tests install its bytes all the same.
    s.addin_library_is_placeholder = [] { return false; };
    s.registry = registry;
    s.file_security = [this](const fs::path& path) -> std::expected<platform::FileSecurity, std::string> {
      auto security = protected_security();
      // The path must match exactly: opening a folder changes neither its children nor its
      // parents. The extra entry for Users is what makes security_is_protected fail.
      if (open_to_users.contains(path)) security.entries->push_back({0, 0, platform::kModifyAccess, platform::kUsersSid});
      return security;
    };
    s.shell_program_folders = [this] { return std::vector<fs::path>{program_files, program_files_x86}; };
    // The name filter is ignored, so a listed process counts as CorelDRAW whatever its name; tests
    // list only what the filter would let through.
    s.processes = [this](const platform::ProcessNameFilter&) { return processes; };
    s.elevated = [] { return false; };
    s.recent_workstation = [] { return false; };
    return s;
  }

  // Writes an executable fixture at <folder>/<name> and answers its path.
  fs::path add_exe(const fs::path& folder, ExeArch arch, std::uint32_t major, std::string name = "CorelDRW.exe") {
    const fs::path exe = folder / name;
    write_bytes(exe, pe_fixture(arch, major));
    return exe;
  }

  // Entries go to the machine hive only, in the view given. Using the same entry name again
  // replaces both values.
  void add_uninstall_entry(RegistryView view, const std::string& entry, const std::string& name, const std::string& location) {
    const std::string key = std::string(kUninstallKey) + "\\" + entry;
    registry->set(RegistryHive::local_machine, view, key, "DisplayName", name);
    registry->set(RegistryHive::local_machine, view, key, "InstallLocation", location);
  }

  // Writes the two links a lookup follows: the version's CLSID key gives the class id, and that
  // id's LocalServer32 key gives the command. The empty value name stands for a key's default
  // value.
  void register_class(RegistryView view, std::uint32_t major, const std::string& class_id, const std::string& command) {
    registry->set(RegistryHive::local_machine, view, class_key(major), "", class_id);
    registry->set(RegistryHive::local_machine, view, local_server_key(class_id), "", command);
  }
};

}  // namespace brennholt::corel::testing
