/*
 * Turns the text of a process query into sorted rows and answers questions about them. The text is
 * first made valid UTF-8, then cut into lines, and parse_line keeps those that describe a
 * CorelDRAW process. Adapter, bitness and version hint are not stored but worked out from a row's
 * major, name and path when asked for. The status answer treats a failed query as an empty list,
 * whereas list_corel_processes passes the failure on; choosing a transfer's target works on rows
 * the caller has already fetched.
 */
#include "corel/corel_processes.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "corel/detail/ascii_text.hpp"
#include "corel/detail/json_member.hpp"
#include "records/json_writer.hpp"

namespace brennholt::corel {
namespace {

constexpr std::string_view kImageName = "CorelDRW.exe";
constexpr std::string_view kImageName64 = "CorelDRW64.exe";

using detail::ascii_lowered;
using detail::equal_ignoring_ascii_case;

// Invalid UTF-8 sequences become U+FFFD, so that paths answer and compare as text.
std::string valid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      text += bytes[at++];
      continue;
    }
    const std::size_t length = models::utf8_sequence_length(bytes, at);
    if (length == 0) {
      // One replacement per bad byte, then on by a single byte, so that a valid sequence right
      // behind it is still recognised.
      text += "\xEF\xBF\xBD";
      ++at;
    } else {
      text.append(bytes.substr(at, length));
      at += length;
    }
  }
  return text;
}

// Splits at the first three tabs, so a further tab stays part of the path. Without a usable pid or
// one of the two image names the line gives no row; a missing or unreadable major only becomes 0
// and a missing path empty. The fields 4120, CorelDRW.exe and 13 alone give a row of major 13
// without a path.
std::optional<CorelProcessRow> parse_line(std::string_view line) {
  std::array<std::string_view, 4> fields{};
  std::size_t count = 0;
  while (count < 3) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) break;
    fields[count++] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  fields[count++] = line;
  for (auto& field : fields) field = detail::trim_ascii_space(field);

  const std::optional<std::uint32_t> pid = detail::read_decimal_u32(fields[0]);
  if (!pid || *pid == 0) return std::nullopt;
  if (count < 2 || (!equal_ignoring_ascii_case(fields[1], kImageName) && !equal_ignoring_ascii_case(fields[1], kImageName64)))
    return std::nullopt;
  CorelProcessRow row;
  row.pid = *pid;
  row.name = std::string(fields[1]);
  row.major = count >= 3 ? detail::read_decimal_u32(fields[2]).value_or(0) : 0;
  row.path = count >= 4 ? std::string(fields[3]) : std::string();
  return row;
}

void write_row(models::JsonWriter& out, const CorelProcessRow& row) {
  out.begin_object();
  out.key("pid");
  out.unsigned_integer(row.pid);
  out.key("process");
  out.string(row.name);
  out.key("path");
  out.string(row.path);
  out.key("adapter");
  out.string(corel_adapter(row.major));
  out.key("bitness");
  out.string(classify_corel_process(row));
  out.key("versionHint");
  out.string(corel_version_hint(row));
  out.end_object();
}

}  // namespace

std::vector<CorelProcessRow> parse_corel_process_listing(std::string_view output) {
  // The line views below point into this copy, so it has to outlive the loop; the rows own their
  // strings.
  const std::string text = valid_utf8(output);
  std::vector<CorelProcessRow> rows;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (auto row = parse_line(line)) rows.push_back(std::move(*row));
  }
  // Lower-casing serves the comparison alone: the rows keep the path as it was reported.
  std::stable_sort(rows.begin(), rows.end(), [](const CorelProcessRow& a, const CorelProcessRow& b) {
    const std::string pa = ascii_lowered(a.path), pb = ascii_lowered(b.path);
    return pa != pb ? pa < pb : a.pid < b.pid;
  });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](const CorelProcessRow& a, const CorelProcessRow& b) { return a.pid == b.pid; }),
             rows.end());
  return rows;
}

std::expected<std::vector<CorelProcessRow>, std::string> list_corel_processes(
    const platform::CorelProcessSource& source) {
  auto output = source();
  if (!output) return std::unexpected(std::string(kCannotListProcesses) + output.error());
  return parse_corel_process_listing(*output);
}

// Both the adapter name and the choice of a transfer target rest on this range, so changing it
// moves the two together.
bool is_legacy_major(std::uint32_t major) { return major >= 13 && major <= 16; }

std::string_view corel_adapter(std::uint32_t major) {
  if (is_legacy_major(major)) return kAdapterX3;
  if (major >= 17) return kAdapterModern;
  return "unknown";
}

// The first match decides, so the order matters: a Programs64 folder below "Program Files (x86)"
// is x64, and so is CorelDRW64.exe in a plain Programs folder. Slashes are unified first because
// the folder tests include the separators, which also keeps "\programs\" from matching Programs64.
std::string_view classify_corel_process(const CorelProcessRow& row) {
  std::string path = ascii_lowered(row.path);
  std::replace(path.begin(), path.end(), '/', '\\');
  if (path.find("\\programs64\\") != std::string::npos) return "x64";
  if (equal_ignoring_ascii_case(row.name, kImageName64)) return "x64";
  if (path.find("program files (x86)") != std::string::npos) return "x86";
  if (path.find("\\programs\\") != std::string::npos) return "x86";
  return "unknown";
}

std::string corel_version_hint_from_path(std::string_view path) {
  const std::string lowered = ascii_lowered(path);
  if (lowered.find("graphics suite x7") != std::string::npos) return "X7";
  if (lowered.find("graphics suite 13") != std::string::npos) return "X3";
  // Counts down, so a path containing both 2020 and 2024 answers 2024. The digits may stand
  // anywhere in the path.
  for (int year = 2026; year >= 2017; --year) {
    const std::string digits = std::to_string(year);
    if (lowered.find(digits) != std::string::npos) return digits;
  }
  return {};
}

std::string corel_version_hint(const CorelProcessRow& row) {
  // The major runs ten ahead of the X number: 13 gives X3 and 18 gives X8. Other majors, the
  // unreadable 0 included, leave it to the path.
  if (row.major >= 13 && row.major <= 18) return "X" + std::to_string(row.major - 10);
  return corel_version_hint_from_path(row.path);
}

std::string corel_bridge_status(const platform::CorelProcessSource& source) {
  const std::vector<CorelProcessRow> rows = list_corel_processes(source).value_or(std::vector<CorelProcessRow>{});
  const auto count = [&](std::string_view adapter) {
    return std::count_if(rows.begin(), rows.end(), [&](const CorelProcessRow& row) { return corel_adapter(row.major) == adapter; });
  };
  // The two counts need not add up to the number of instances: rows with the adapter "unknown" are
  // listed but counted in neither.
  const auto x3 = count(kAdapterX3), modern = count(kAdapterModern);
  models::JsonWriter out;
  out.begin_object();
  out.key("running");
  out.boolean(!rows.empty());
  out.key("process");
  out.string(kImageName);
  out.key("x3Running");
  out.boolean(x3 > 0);
  out.key("modernRunning");
  out.boolean(modern > 0);
  out.key("x3Count");
  out.integer(x3);
  out.key("modernCount");
  out.integer(modern);
  out.key("instances");
  out.begin_array();
  for (const CorelProcessRow& row : rows) write_row(out, row);
  out.end_array();
  out.end_object();
  return out.take();
}

std::expected<CorelProcessRow, std::string> select_legacy_corel_target(const nlohmann::ordered_json& transfer,
                                                                       const std::vector<CorelProcessRow>& rows) {
  const auto legacy = std::count_if(rows.begin(), rows.end(), [](const CorelProcessRow& row) { return is_legacy_major(row.major); });
  const bool unreadable = std::any_of(rows.begin(), rows.end(), [](const CorelProcessRow& row) { return row.major == 0; });
  // A row of major 0 could itself be a legacy CorelDRAW, so a single one blocks the transfer even
  // beside exactly one known legacy process. Modern processes running alongside do not matter.
  if (legacy != 1 || unreadable) return std::unexpected(std::string(kLegacyTargetCount));
  // The count of exactly one guarantees that the search finds a row to dereference.
  const CorelProcessRow& row =
      *std::find_if(rows.begin(), rows.end(), [](const CorelProcessRow& r) { return is_legacy_major(r.major); });

  const nlohmann::ordered_json* id = detail::find_member(transfer, "target_process_id");
  // A missing, negative, fractional or textual id yields no number and therefore never equals the
  // pid. Pid and path must both agree, since the system can give a pid to another process after
  // the first has ended.
  const bool same_id = id && detail::non_negative_integer(*id) == row.pid;
  if (!same_id || !equal_ignoring_ascii_case(detail::text_member(transfer, "target_process_path"), row.path)) return std::unexpected(std::string(kLegacyTargetChanged));
  return row;
}

}  // namespace brennholt::corel
