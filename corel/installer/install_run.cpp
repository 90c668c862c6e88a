/*
 * Installs the toolbar into the chosen targets and answers with one word per id.
 * install_corel_toolbar settles what it can without writing, then passes the remaining ids to
 * install_toolbar_files, directly or by way of an elevated instance. Both ways return the same
 * packed code, in which a state is tied to its id by position alone, so the order of the pending
 * ids must not change in between. The installing side scans and checks again, because the machine
 * may have changed since the first look.
 */
#include "corel/installer/install_run.hpp"

#include <algorithm>
#include <optional>

#include "corel/installer/addon_payload.hpp"
#include "corel/installer/discovery.hpp"
#include "corel/installer/install_lock.hpp"
#include "corel/installer/legacy_install.hpp"
#include "corel/installer/modern_install.hpp"
#include "corel/installer/running_check.hpp"
#include "corel/installer/safety_checks.hpp"

namespace brennholt::corel {
namespace {

constexpr std::string_view kCancelled = "cancelled";
constexpr std::string_view kElevationUnavailable = "elevation_unavailable";

// The pointer leads into targets and holds only while that vector is alive and unchanged.
const InstallTarget* find_target(const std::vector<InstallTarget>& targets, std::string_view id) {
  const auto it = std::ranges::find(targets, id, &InstallTarget::id);
  return it == targets.end() ? nullptr : &*it;
}

// A legacy target is never reported as current, so each request installs it again.
bool is_current(const InstallTarget& target, std::string_view line) {
  return !target.legacy() && addon_payload_state(target.destination, target.arch, line);
}

// The checks run from refusal to work: the lock is taken only when files really have to be
// written, and a target that is already current returns without it.
InstallState install_one(const InstallTarget* target, const std::optional<std::string>& line,
                         const InstallerSystem& system) {
  if (!target) return InstallState::not_found;
  if (!line) return InstallState::write_failed;
  const auto roots = program_files_roots(system);
  if (!target->safe) return InstallState::unsafe;
  // The verdict in safe dates from the scan; the same checks are repeated here, close to the
  // write, in case folders changed meanwhile.
  const bool still_safe = target->legacy() ? is_safe_legacy_target(target->exe, target->destination, roots, system)
                                           : is_trusted_corel_exe(target->exe, roots, system) &&
                                                 is_protected_path(target->addons_folder(), true, system) &&
                                                 is_protected_path(target->destination, true, system);
  if (!still_safe) return InstallState::unsafe;
  // The inner call takes a new snapshot for each target, so a CorelDRAW started during an earlier
  // target's installation is noticed.
  if (corel_running_at(corel_running_at(system), *target)) return InstallState::running;
  if (is_current(*target, *line)) return InstallState::installed;
  // The lock is a local object and is released on return, after the installation below has
  // finished.
  auto lock = InstallLock::take(target->exe.parent_path());
  if (!lock) return lock.error();
  return target->legacy() ? install_legacy_gms(*target, roots, system) : install_modern_addon(*target, *line, system);
}

std::optional<std::string> line_of(const InstallerSystem& system) {
  auto line = desktop_target_line(system);
  return line ? std::optional(std::move(*line)) : std::nullopt;
}

// A reported success is believed only if the files are found on disk now; otherwise the word
// becomes that of write_failed. Other known states pass unchanged, and a value with no case of its
// own also ends as write_failed.
std::string decoded_word(std::uint32_t value, const InstallTarget* target, const std::string& line) {
  const auto state = static_cast<InstallState>(value);
  switch (state) {
    case InstallState::installed:
    case InstallState::installed_backup: {
      const bool verified = target && (target->legacy() ? gms_project_present(*target)
                                                        : addon_payload_state(target->destination, target->arch, line));
      return std::string(state_word(verified ? state : InstallState::write_failed));
    }
    case InstallState::not_found:
    case InstallState::running:
    case InstallState::unsafe:
    case InstallState::files_busy:
    case InstallState::rollback_failed:
    case InstallState::gms_failed:
      return std::string(state_word(state));
    default:
      return std::string(state_word(InstallState::write_failed));
  }
}

// Starts the elevated instance for the pending ids: its packed code, or the batch word.
std::expected<std::uint32_t, std::string_view> run_elevated(const std::vector<std::string>& pending,
                                                            const InstallerSystem& system) {
  const auto exe = system.executable();
  if (!exe || !exe->has_parent_path()) return std::unexpected(kHelperFailed);
  std::string parameters(kInstallToolbarSwitch);
  // The ids need no quoting, since valid_toolbar_target_ids has let through only digits and the
  // letters a to f.
  for (const auto& id : pending) parameters += " " + id;
  const auto launched = system.launch_elevated(*exe, parameters, exe->parent_path());
  if (!launched) {
    const std::uint32_t error = launched.error();
    if (error == platform::kErrorAccessDenied || error == platform::kErrorElevationRequired)
      return std::unexpected(kElevationUnavailable);
    return std::unexpected(error == platform::kErrorCancelled ? kCancelled : kHelperFailed);
  }
  // The launch can succeed and still give no function to call for the exit code; without a code
  // there is nothing to decode.
  if (!*launched) return std::unexpected(kHelperFailed);
  const auto code = (*launched)();
  // Position 0 is read only to test the marker. An ordinary exit code such as 1 has 0 in its top
  // four bits instead of 4, so it is not mistaken for a set of states.
  if (!code || !packed_value(*code, 0)) return std::unexpected(kHelperFailed);
  return *code;
}

}  // namespace

bool is_toolbar_target_id(std::string_view id) {
  return id.size() == kToolbarTargetIdLength &&
         std::ranges::all_of(id, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool valid_toolbar_target_ids(std::span<const std::string> ids) {
  if (ids.empty() || ids.size() > kMaxToolbarTargets) return false;
  // Each id is compared with those before it, which is enough to find any repeat.
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (!is_toolbar_target_id(ids[i]) || std::ranges::find(ids.first(i), ids[i]) != ids.first(i).end()) return false;
  return true;
}

// The first state takes the lowest four bits. States with the values 1 and 2 give 0x40000021.
// Seven states fill bits 0 to 27; an eighth would run into the marker, hence the limit in the
// loop. A state's value must stay below 16.
std::uint32_t pack_install_states(std::span<const InstallState> states) {
  std::uint32_t code = kPackedCodeMarker;
  for (std::size_t i = 0; i < states.size() && i < kMaxToolbarTargets; ++i)
    code |= static_cast<std::uint32_t>(states[i]) << (4 * i);
  return code;
}

// Reverses pack_install_states: for 0x40000021 and position 1, the shift by 4 and the mask give 2.
std::optional<std::uint32_t> packed_value(std::uint32_t code, std::size_t position) {
  if ((code >> 28) != (kPackedCodeMarker >> 28) || position >= kMaxToolbarTargets) return std::nullopt;
  return (code >> (4 * position)) & 15;
}

std::uint32_t install_toolbar_files(std::span<const std::string> ids, const InstallerSystem& system) {
  const auto targets = scan_corel_installations(system);
  const auto line = line_of(system);
  std::vector<InstallState> states;
  // An id that is no longer found still adds a state, which keeps later positions in step with the
  // ids.
  for (const auto& id : ids) states.push_back(install_one(find_target(targets, id), line, system));
  return pack_install_states(states);
}

std::expected<InstallAnswer, std::string> install_corel_toolbar(std::span<const std::string> ids,
                                                                const InstallerSystem& system) {
  if (!valid_toolbar_target_ids(ids)) return std::unexpected(std::string(kInvalidSelection));
  const auto targets = scan_corel_installations(system);
  const auto snapshot = corel_running_at(system);
  const auto line = line_of(system);
  if (!line) return std::unexpected(std::string(kHelperFailed));
  // Ids that match no target do not count here; they get their own word below.
  const bool modern_selected = std::ranges::any_of(ids, [&](const std::string& id) {
    const InstallTarget* target = find_target(targets, id);
    return target && !target->legacy();
  });
  if (modern_selected && system.addin_library_is_placeholder()) return std::unexpected(std::string(kPlaceholderPayload));

  InstallAnswer answer;
  // pending_at[t] is the place in answer of pending[t]. If the second of three ids is already
  // installed, pending holds the first and third, pending_at is 0 and 2, and the state at position
  // 1 goes to answer[2].
  std::vector<std::size_t> pending_at;
  std::vector<std::string> pending;
  for (const auto& id : ids) {
    const InstallTarget* target = find_target(targets, id);
    std::string_view word;
    if (!target) word = state_word(InstallState::not_found);
    else if (!target->safe) word = state_word(InstallState::unsafe);
    else if (corel_running_at(snapshot, *target)) word = state_word(InstallState::running);
    else if (is_current(*target, *line)) word = state_word(InstallState::installed);
    // An empty word means that no check has settled this id; the empty entry added to answer is
    // filled in after the installation.
    if (word.empty()) {
      pending_at.push_back(answer.size());
      pending.push_back(id);
    }
    answer.emplace_back(id, std::string(word));
  }
  if (pending.empty()) return answer;

  const auto code = system.elevated() ? std::expected<std::uint32_t, std::string_view>(install_toolbar_files(pending, system))
                                      : run_elevated(pending, system);
  for (std::size_t t = 0; t < pending.size(); ++t) {
    auto& word = answer[pending_at[t]].second;
    // The dereference holds because both ways yield a code with the marker, and t stays below 7 by
    // the check on the ids. If the elevated run failed, all pending ids get its error word, while
    // ids settled earlier keep theirs.
    word = code ? decoded_word(*packed_value(*code, t), find_target(targets, pending[t]), *line) : std::string(code.error());
  }
  return answer;
}

}  // namespace brennholt::corel
