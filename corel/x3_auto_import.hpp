#pragma once
// The X3 auto-import trigger. CorelDRAW X3-X6 have no timer for the macro: after an X3
// transfer is published, this checks it and its target again, writes a small script into
// the bridge folder and runs it with the Windows Script Host; the script attaches to that
// CorelDRAW, runs the macro's silent import and, when the transfer asks for display units,
// sets them once the import reported success. One trigger runs at a time.

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corel/corel_bridge.hpp"
#include "corel/corel_processes.hpp"

namespace brennholt::corel {

inline constexpr std::string_view kLegacyImportRunning = "Legacy Corel import is already running";
inline constexpr std::string_view kElevatedLegacyImport = "Legacy auto-import is not run from an elevated Brennholt";

// The script the host runs; its exit codes: 0 done, 12 CorelDRAW unreachable, 30 no macro
// call ran, 31 units asked but no matching successful result, 40 wrong arguments.
extern const std::string_view kX3TriggerScript;

// The script host for a CorelDRAW of `bitness`: the 32-bit host under SysWOW64 for an "x86"
// CorelDRAW when that file exists, else the one under System32, in `windows_folder`
// (C:\Windows when not set).
std::filesystem::path choose_script_host(const std::optional<std::string>& windows_folder, std::string_view bitness,
                                         const std::function<bool(const std::filesystem::path&)>& file_exists);

// The host's arguments: //nologo, the script, major, process id, executable, units (maybe
// empty), transfer id and the result file.
std::vector<std::string> x3_trigger_arguments(const std::filesystem::path& script, const CorelProcessRow& target,
                                              std::string_view units, std::string_view transfer_id,
                                              const std::filesystem::path& result_file);

// `corel_x3_auto_import_trigger`, holding `running` from its claim to its answer.
std::expected<std::string, std::string> corel_x3_auto_import_trigger(const CorelBridge& bridge,
                                                                     std::atomic<bool>& running);

}  // namespace brennholt::corel
