#pragma once
// Running CorelDRAW processes: the query output parsed into rows, each row's adapter,
// bitness and version hint, the status answer, and the one legacy process an X3 transfer
// may go to. Nothing is cached: every call lists afresh.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/corel_process_source.hpp"

namespace brennholt::corel {

struct CorelProcessRow {
  std::string name;  // "CorelDRW.exe" or "CorelDRW64.exe" in any letter case
  std::string path;  // empty when the system did not report it
  std::uint32_t pid = 0;    // never 0
  std::uint32_t major = 0;  // of the executable's file version; 0 when unreadable
};

inline constexpr std::string_view kAdapterX3 = "x3-gms";
inline constexpr std::string_view kAdapterModern = "modern-addon";
inline constexpr std::string_view kCannotListProcesses = "Cannot list running CorelDRAW processes: ";
inline constexpr std::string_view kLegacyTargetCount =
    "GMS transfer requires exactly one running CorelDRAW X3-X6 with a readable EXE version. Close other legacy "
    "Corel windows and retry.";
inline constexpr std::string_view kLegacyTargetChanged =
    "Selected Legacy Corel process changed. Select the running Corel again; nothing was sent.";

// The rows of the query's output: lines of pid, tab, name, tab, major, tab, path. Lines
// with an unreadable or zero pid or another image name are skipped; the rows come sorted
// by lower-cased path, then pid, without repeated pids.
std::vector<CorelProcessRow> parse_corel_process_listing(std::string_view output);

// The rows now running, or "Cannot list running CorelDRAW processes: " and the reason when
// the query could not run.
std::expected<std::vector<CorelProcessRow>, std::string> list_corel_processes(const platform::CorelProcessSource& source);

// "x3-gms" for majors 13 to 16, "modern-addon" from 17, else "unknown".
std::string_view corel_adapter(std::uint32_t major);
bool is_legacy_major(std::uint32_t major);

// "x64", "x86" or "unknown", from the path and the image name.
std::string_view classify_corel_process(const CorelProcessRow& row);

// "X7", "X3" or a year from 2017 to 2026 found in the path; else "".
std::string corel_version_hint_from_path(std::string_view path);
// "X3" to "X8" for majors 13 to 18, else the hint of the path.
std::string corel_version_hint(const CorelProcessRow& row);

// `corel_bridge_status`: the JSON text of the counts and one entry per row. A query that
// cannot run counts as no CorelDRAW running.
std::string corel_bridge_status(const platform::CorelProcessSource& source);

// The single running CorelDRAW X3-X6 the transfer names by `target_process_id` and
// `target_process_path`, or one of the two legacy target texts.
std::expected<CorelProcessRow, std::string> select_legacy_corel_target(const nlohmann::ordered_json& transfer,
                                                                       const std::vector<CorelProcessRow>& rows);

}  // namespace brennholt::corel
