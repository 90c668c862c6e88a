/*
 * Installs the X3 macro project by running a script in the system's script host, and judges the
 * result by exit code, receipt and project file. The host is checked first; then a private work
 * folder is filled with the script and its inputs, the target is checked again and the script
 * runs. Once the folder exists, each return goes through one cleanup step that removes what was
 * written.
 */
#include "corel/installer/legacy_install.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include "corel/installer/modern_install.hpp"
#include "corel/installer/payload_files.hpp"
#include "corel/installer/running_check.hpp"
#include "corel/installer/safety_checks.hpp"

namespace brennholt::corel {
namespace {

// The script host ends the script itself after 180 s; the program sets no limit of its own.
constexpr std::chrono::milliseconds kNoDesktopLimit = std::chrono::hours(24 * 365);

bool is_plain(const fs::path& path, fs::file_type type) {
  std::error_code error;
  // The path itself is examined, so a symbolic link does not pass even when it points to something
  // of the wanted type.
  return fs::symlink_status(path, error).type() == type && !error;
}

}  // namespace

bool gms_project_present(const InstallTarget& target) {
  if (!target.safe || !is_plain(target.destination, fs::file_type::regular)) return false;
  std::error_code error;
  const auto size = fs::file_size(target.destination, error);
  // A file of 16 bytes still counts as empty; 17 is the first size that counts as a project.
  return !error && size > kEmptyProjectBytes;
}

InstallState install_legacy_gms(const InstallTarget& target, const std::vector<fs::path>& roots,
                                const InstallerSystem& system) {
  const auto system_folder = system.system_x86_folder();
  if (!system_folder) return InstallState::gms_failed;
  const fs::path host = *system_folder / "cscript.exe";
  // Tested before anything is written, so a refused host leaves no work folder behind.
  if (!host.is_absolute() || !is_plain(host, fs::file_type::regular) || !has_protected_acl(host, system))
    return InstallState::unsafe;

  const fs::path work = run_folder_name(target, ".brennholt-gms-");
  // mkdir fails when the name is taken, so the folder is known to be new, and mode 0700 gives
  // access to its owner alone.
  if (::mkdir(work.c_str(), 0700) != 0) return state_of_error({errno, std::generic_category()});
  const fs::path script = work / kLegacyScriptName, module = work / kLegacyModuleName,
                 workspace = work / kLegacyWorkspaceName, receipt = work / kLegacyReceiptName,
                 log = work / kLegacyLogName;
  // Hands the state through unchanged, so an exit is a single return. After gms_failed the log is
  // kept, and a kept log also keeps the folder, which can be removed only when empty.
  const auto cleanup = [&](InstallState state) {
    std::error_code ignored;
    for (const auto& file : {script, module, workspace, receipt}) fs::remove(file, ignored);
    if (state != InstallState::gms_failed) fs::remove(log, ignored);
    fs::remove(work, ignored);  // only when empty
    return state;
  };

  if (!is_plain(work, fs::file_type::directory) || !has_protected_acl(work, system)) return cleanup(InstallState::unsafe);
  const std::pair<fs::path, std::string_view> files[] = {{script, payload::legacy_installer_script()},
                                                          {module, payload::x3_module()},
                                                          {workspace, payload::x3_workspace()}};
  for (const auto& [path, bytes] : files)
    if (const auto error = system.write_file(path, bytes)) return cleanup(state_of_error(error));
  // Repeats the caller's checks just before the run, because the target may have changed or been
  // started while the files were written.
  if (!is_safe_legacy_target(target.exe, target.destination, roots, system)) return cleanup(InstallState::unsafe);
  if (corel_running_at(corel_running_at(system), target)) return cleanup(InstallState::running);

  // Options before the script's path go to the host, and what follows the path reaches the script
  // in this order.
  platform::ScriptRun run{host,
                          {"//nologo", "//T:180", script.string(), module.string(), workspace.string(), "13",
                           target.exe.string(), "x86", receipt.string(), (work / "unused-x6.gms").string(), log.string()},
                          kNoDesktopLimit};
  run.working_folder = work;
  const auto ended = system.script_host(run);
  if (!ended) return cleanup(InstallState::write_failed);
  // Must come before the general test for a non-zero code, which would turn this 20 into
  // gms_failed.
  if (ended->exit_code == kLegacyScriptFoundRunning) return cleanup(InstallState::running);
  if (ended->timed_out || ended->exit_code != 0) return cleanup(InstallState::gms_failed);
  // Exit code 0 alone is not enough: the receipt must exist and the project must hold more than an
  // empty one.
  const bool done = is_plain(receipt, fs::file_type::regular) && gms_project_present(target);
  return cleanup(done ? InstallState::installed : InstallState::gms_failed);
}

}  // namespace brennholt::corel
