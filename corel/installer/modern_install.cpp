/*
 * Replaces an add-in folder by building the new one aside and swapping it in with moves. The
 * staging folder holds "new" for the fresh payload and "previous" for the old one. Path checks,
 * writing, payload verification and the running check come before the first move, so a failure
 * there leaves the installed add-in untouched. After that move a failure puts the old folder back,
 * and if this fails too, the staging folder is left as it stands.
 */
#include "corel/installer/modern_install.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "corel/installer/addon_payload.hpp"
#include "corel/installer/running_check.hpp"
#include "corel/installer/safety_checks.hpp"

namespace brennholt::corel {
namespace {

// Creates only the last level of the path.
std::error_code make_folder(const fs::path& path) {
  if (::mkdir(path.c_str(), 0755) != 0) return {errno, std::generic_category()};
  return {};
}

bool is_plain_folder(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::directory && !error;
}

}  // namespace

fs::path run_folder_name(const InstallTarget& target, std::string_view prefix) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives a negative count, which is raised to 0 so that the name gets no
  // second minus sign.
  const auto nanoseconds = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
  return target.exe.parent_path() /
         (std::string(prefix) + std::to_string(::getpid()) + "-" + std::to_string(nanoseconds));
}

InstallState install_modern_addon(const InstallTarget& target, std::string_view desktop_line, const InstallerSystem& system) {
  if (system.addin_library_is_placeholder()) return InstallState::write_failed;
  const fs::path addons = target.addons_folder();
  // An Addons folder that already exists is fine, so EEXIST passes; the checks below then judge
  // the folder, whether old or new.
  if (const auto error = make_folder(addons); error && error.value() != EEXIST) return state_of_error(error);

  const auto roots = program_files_roots(system);
  if (!is_trusted_corel_exe(target.exe, roots, system) || !is_protected_path(addons, true, system) ||
      !is_protected_path(target.destination, true, system))
    return InstallState::unsafe;

  const fs::path staging = run_folder_name(target, ".brennholt-install-");
  if (const auto error = make_folder(staging)) return state_of_error(error);
  const fs::path fresh = staging / "new";
  const fs::path previous = staging / "previous";
  // Does not touch "previous": if an old add-in is still there, the staging folder is not empty
  // and survives the remove.
  const auto cleanup = [&](InstallState state) {
    remove_addon_payload(fresh);
    std::error_code ignored;
    fs::remove(staging, ignored);  // only when empty
    return state;
  };

  // The parent comes first, since make_folder creates a single level.
  for (const fs::path& folder : {fresh, fresh / "icons"})
    if (const auto error = make_folder(folder)) return cleanup(state_of_error(error));
  for (const auto& entry : addon_payload(target.arch, desktop_line))
    if (const auto error = system.write_file(fresh / entry.name, entry.bytes)) return cleanup(state_of_error(error));
  if (!addon_payload_state(fresh, target.arch, desktop_line)) return cleanup(InstallState::write_failed);
  if (corel_running_at(corel_running_at(system), target)) return cleanup(InstallState::running);

  // Anything but a real folder, a link included, is not backed up, and later failures then have
  // nothing to put back.
  const bool has_backup = is_plain_folder(target.destination);
  if (has_backup)
    if (const auto error = system.move(target.destination, previous)) return cleanup(state_of_error(error));
  if (const auto error = system.move(fresh, target.destination)) {
    // Returns without cleanup, because the old add-in may now exist only in the staging folder.
    if (has_backup && system.move(previous, target.destination)) return InstallState::rollback_failed;
    return cleanup(state_of_error(error));
  }

  if (addon_payload_state(target.destination, target.arch, desktop_line)) {
    // The new add-in is in place and verified, so leftovers of the old one give a success with its
    // own state, not a failure.
    if (has_backup && !remove_addon_payload(previous)) return InstallState::installed_backup;
    return cleanup(InstallState::installed);
  }
  // Moves the rejected folder back to "new", which frees the destination for the old add-in and
  // lets cleanup delete the rejected one.
  if (system.move(target.destination, fresh)) return InstallState::rollback_failed;
  if (has_backup && system.move(previous, target.destination)) return InstallState::rollback_failed;
  return cleanup(InstallState::write_failed);
}

}  // namespace brennholt::corel
