/*
 * Imports the pending X3 transfer by writing a script into the bridge folder and running it with
 * the Windows script host. The entry point claims the running flag, then the transfer is read and
 * checked again, the script is published, and the call waits for the host to end or reach the
 * limit. The same flag keeps the result file hidden from the take call meanwhile. A failure at any
 * step returns its text at once and releases the flag.
 */
#include "corel/x3_auto_import.hpp"

#include <cstdlib>

#include "corel/bridge_folder.hpp"
#include "corel/bridge_json.hpp"
#include "corel/detail/ascii_text.hpp"
#include "corel/detail/json_member.hpp"
#include "corel/transfer_commands.hpp"
#include "records/found_value.hpp"
#include "records/json_writer.hpp"

namespace brennholt::corel {
namespace {

constexpr std::string_view kDefaultWindowsFolder = "C:\\Windows";

// Clears the running flag on every way out after the claim.
class RunningFlagRelease {
 public:
  // Does not set the flag, so it is to be built only after a successful claim; otherwise a refused
  // call would clear the flag of the run in progress.
  explicit RunningFlagRelease(std::atomic<bool>& flag) : flag_(flag) {}
  ~RunningFlagRelease() { flag_.store(false); }
  RunningFlagRelease(const RunningFlagRelease&) = delete;
  RunningFlagRelease& operator=(const RunningFlagRelease&) = delete;

 private:
  std::atomic<bool>& flag_;
};

std::optional<std::string> windows_folder_setting() {
  if (const char* folder = std::getenv("WINDIR")) return std::string(folder);
  return std::nullopt;
}

bool regular_file_exists(const std::filesystem::path& path) {
  // With the error code overload a path that cannot be examined gives false instead of an
  // exception, and the caller moves on to System32.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// "mm", "in" or "" from `display_units`.
std::expected<std::string, std::string> output_units(const nlohmann::ordered_json& transfer) {
  const std::string units = detail::text_member(transfer, "display_units");
  if (!units.empty() && units != "mm" && units != "in") return std::unexpected(std::string("Unknown output units"));
  return units;
}

std::string run_failure(const platform::ScriptEnd& end, std::chrono::milliseconds limit) {
  // The limit is divided as a double, so 1500 ms reads 1.5 s and not 1 s.
  if (end.timed_out)
    return "GMS auto-import helper timed out after " + page_number_text(static_cast<double>(limit.count()) / 1000) + " s";
  return models::join_text({"GMS auto-import helper failed with code ", std::to_string(end.exit_code), ": ",
                            detail::trim_ascii_space(end.output), " ", detail::trim_ascii_space(end.errors)});
}

// Everything after the claim of the running flag.
std::expected<std::string, std::string> trigger(const CorelBridge& bridge) {
  auto folder = corel_bridge_dir(bridge.identity);
  if (!folder) return std::unexpected(folder.error());
  // Both the record and the process list are fetched anew, since CorelDRAW may have been closed or
  // the file changed after the transfer was written.
  auto transfer = read_bridge_record(*folder, kTransferPendingX3File, "Cannot read pending GMS transfer: ",
                                     "Invalid GMS transfer: ");
  if (!transfer) return std::unexpected(transfer.error());
  auto rows = list_corel_processes(bridge.processes);
  if (!rows) return std::unexpected(rows.error());
  auto target = select_legacy_corel_target(*transfer, *rows);
  if (!target) return std::unexpected(target.error());
  auto units = output_units(*transfer);
  if (!units) return std::unexpected(units.error());
  const nlohmann::ordered_json* raw_id = detail::find_member(*transfer, "transfer_id");
  if (!raw_id || !raw_id->is_string()) return std::unexpected(std::string("Missing transfer id"));
  auto id = validate_corel_session_id(raw_id->get<std::string>());
  if (!id) return std::unexpected(id.error());
  const std::filesystem::path host =
      choose_script_host(windows_folder_setting(), classify_corel_process(*target), regular_file_exists);

  // The folder is the user's to write: an elevated program would run what any of the
  // user's programs put there.
  if (bridge.elevated()) return std::unexpected(std::string(kElevatedLegacyImport));
  // Writing starts only after the checks, so a refused transfer puts no script in the folder.
  auto created = create_corel_bridge_dir(bridge.identity);
  if (!created) return std::unexpected(created.error());
  // Published on each run, so the host gets this program's text and not whatever the file held
  // before.
  auto script = publish_bridge_file(*created, kX3TriggerScriptFile, kX3TriggerScript);
  if (!script) return std::unexpected("cannot write X3 auto-import helper: " + script.error().message);

  const platform::ScriptRun run{host,
                                x3_trigger_arguments(*script, *target, *units, *id, *created / kTransferResultFile),
                                bridge.script_limit};
  auto end = bridge.script_host(run);
  if (!end) return std::unexpected("cannot start Legacy GMS helper: " + end.error());
  if (end->timed_out || end->exit_code != 0) return std::unexpected(run_failure(*end, bridge.script_limit));

  models::JsonWriter out;
  out.begin_object();
  out.key("ok");
  out.boolean(true);
  out.key("adapter");
  out.string(kAdapterX3);
  out.key("message");
  out.string("Corel Legacy GMS auto-import macro invoked");
  out.key("helper");
  out.string(script->string());
  out.end_object();
  return out.take();
}

}  // namespace

std::filesystem::path choose_script_host(const std::optional<std::string>& windows_folder, std::string_view bitness,
                                         const std::function<bool(const std::filesystem::path&)>& file_exists) {
  const std::filesystem::path windows(windows_folder.value_or(std::string(kDefaultWindowsFolder)));
  if (bitness == "x86") {
    // A 32-bit target gets the 32-bit host, which 64-bit Windows keeps in SysWOW64. A 32-bit
    // Windows has no such folder, and its System32 host is already the right one.
    std::filesystem::path host32 = windows / "SysWOW64" / "cscript.exe";
    if (file_exists(host32)) return host32;
  }
  return windows / "System32" / "cscript.exe";
}

std::vector<std::string> x3_trigger_arguments(const std::filesystem::path& script, const CorelProcessRow& target,
                                              std::string_view units, std::string_view transfer_id,
                                              const std::filesystem::path& result_file) {
  // The first argument is for the host itself and suppresses its banner, which would otherwise
  // show up in the captured output. Empty units keep their place, so the id and the result path do
  // not shift.
  return {"//nologo",
          script.string(),
          std::to_string(target.major),
          std::to_string(target.pid),
          target.path,
          std::string(units),
          std::string(transfer_id),
          result_file.string()};
}

std::expected<std::string, std::string> corel_x3_auto_import_trigger(const CorelBridge& bridge,
                                                                     std::atomic<bool>& running) {
  bool expected = false;
  // Test and set in one step, so of two simultaneous calls just one goes on. The strong form does
  // not fail without cause, which would report a run that does not exist.
  if (!running.compare_exchange_strong(expected, true)) return std::unexpected(std::string(kLegacyImportRunning));
  RunningFlagRelease release(running);
  return trigger(bridge);
}

}  // namespace brennholt::corel
