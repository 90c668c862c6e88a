#pragma once
// What the CorelDRAW add-in installer uses of the system, each part replaceable by tests:
// the registry, file security, the shell's folders, final paths, the process list,
// elevation and the elevated launcher, the program's own path and identity, the script
// host, the two file operations whose failures the install must survive, and whether the
// add-in library that this build carries is a placeholder.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "corel/installer/payload_files.hpp"
#include "platform/elevated_launcher.hpp"
#include "platform/elevation.hpp"
#include "platform/file_security.hpp"
#include "platform/package_identity.hpp"
#include "platform/process_snapshot.hpp"
#include "platform/registry_reader.hpp"
#include "platform/script_host_runner.hpp"
#include "platform/shell_folders.hpp"
#include "platform/user_folders.hpp"

namespace brennholt::corel {

namespace fs = std::filesystem;

// Moves a file or folder onto `to`, replacing what may be replaced; an error code on failure.
using PathMove = std::function<std::error_code(const fs::path& from, const fs::path& to)>;
// Writes `bytes` as a new file (failing when it exists), flushed to the disk.
using NewFileWrite = std::function<std::error_code(const fs::path& path, std::string_view bytes)>;

std::error_code rename_path(const fs::path& from, const fs::path& to);
std::error_code write_new_file(const fs::path& path, std::string_view bytes);

struct InstallerSystem {
  std::shared_ptr<const platform::RegistryReader> registry = platform::system_registry();
  platform::FileSecurityReader file_security = platform::system_file_security();
  std::function<std::vector<fs::path>()> shell_program_folders = platform::shell_program_folders;
  std::function<std::optional<fs::path>(const fs::path&)> final_path = platform::final_path_of;
  platform::ProcessSnapshotSource processes = platform::system_process_snapshot();
  std::function<bool()> elevated = platform::is_process_elevated;
  platform::ElevatedLauncher launch_elevated = platform::system_elevated_launcher();
  std::function<std::expected<fs::path, std::string>()> executable = platform::executable_path;
  platform::PackageIdentity identity = platform::system_package_identity();
  std::function<std::optional<fs::path>()> system_x86_folder = platform::system_x86_folder;
  std::function<bool()> recent_workstation = platform::is_recent_workstation_system;
  platform::ScriptHostRunner script_host = platform::child_process_script_host();
  // Starts a program with no arguments without waiting for it; false when it cannot start.
  std::function<bool(const fs::path&)> start_program;
  PathMove move = rename_path;
  NewFileWrite write_file = write_new_file;
  // Whether the add-in library in this program is a placeholder, which must never be installed.
  std::function<bool()> addin_library_is_placeholder = payload::addin_library_is_placeholder;
};

// The system's own facilities (the starter included).
InstallerSystem system_installer();

}  // namespace brennholt::corel
