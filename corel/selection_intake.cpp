#include "corel/selection_intake.hpp"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "corel/bridge_folder.hpp"
#include "corel/bridge_json.hpp"
#include "corel/detail/json_outline.hpp"
#include "platform/private_folder.hpp"
#include "platform/regular_file.hpp"
#include "records/json_writer.hpp"
#include "records/record_reader.hpp"

namespace brennholt::corel {
namespace {

constexpr std::string_view kCannotRead = "cannot read Corel pending request: ";
constexpr std::string_view kJsonError = "Corel pending JSON error: ";
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";
constexpr std::string_view kPendingFlag = ",\"pending\":true}";
// The page takes a selection whole, in one answer: a record past this is refused unread. The
// largest selections measured (5,000 contours of a sign) are about 20 MB.
constexpr std::size_t kMaxPendingBytes = 64 * 1024 * 1024;
constexpr std::string_view kPendingTooLarge =
    "Corel selection too large: pending.json is larger than 64 MiB; add fewer shapes at a time";

struct PendingSelection {
  std::string text;
  detail::JsonOutline outline;
};

// The waiting selection, checked as JSON; nothing when no pending.json can be seen.
std::expected<std::optional<PendingSelection>, std::string> read_pending(const fs::path& folder) {
  if (!platform::entry_exists(folder / kPendingFile)) return std::nullopt;
  auto text = platform::read_file_below(folder, std::string(kPendingFile), kMaxPendingBytes, kPendingFlag.size());
  if (!text && text.error().kind == platform::FileReadError::Kind::too_large)
    return std::unexpected(std::string(kPendingTooLarge));
  if (!text) return std::unexpected(std::string(kCannotRead) + text.error().message);
  std::optional<detail::JsonOutline> outline = detail::outline_json(*text);
  if (!outline) {
    if (!detail::is_utf8(*text)) return std::unexpected(std::string(kCannotRead) + std::string(kNotUtf8));
    std::string message = detail::json_parser_message(*text);
    if (!message.empty()) return std::unexpected(std::string(kJsonError) + message);
    // The quick check and the parser disagree: go by the parser, through the record reader,
    // which bounds the nesting.
    auto value = models::read_value<nlohmann::ordered_json>(*text);
    if (!value) return std::unexpected(std::string(kJsonError) + value.error());
    std::string compact = compact_page_json(*value);
    outline = detail::outline_json(compact);
    text = std::move(compact);
  }
  // The bound of the transfer result's reader: the page walks records by recursion.
  if (outline->depth > models::kMaxReadDepth)
    return std::unexpected(std::string(kJsonError) + models::read_depth_error());
  return PendingSelection{std::move(*text), std::move(*outline)};
}

// The record with its key "pending" set to true, without reading it into values: every
// "pending" member takes the value true, or one is added at the end. Selections run to tens
// of megabytes, so the usual case edits the text in place.
std::string with_pending_flag(PendingSelection selection) {
  std::string& text = selection.text;
  const detail::JsonOutline& outline = selection.outline;
  const bool has_flag = std::any_of(outline.members.begin(), outline.members.end(),
                                    [](const detail::JsonMember& member) { return member.key == "pending"; });
  if (!outline.is_object || !has_flag) {
    text.resize(outline.value_end);
    text.erase(0, outline.value_begin);
    if (outline.is_object) {
      text.pop_back();  // the closing brace
      text += outline.members.empty() ? kPendingFlag.substr(1) : kPendingFlag;
    }
    return std::move(text);
  }
  std::string answer;
  answer.reserve(outline.value_end - outline.value_begin);
  std::size_t copied = outline.value_begin;
  for (const detail::JsonMember& member : outline.members) {
    if (member.key != "pending") continue;
    answer.append(std::string_view(text).substr(copied, member.value_begin - copied));
    answer += "true";
    copied = member.value_end;
  }
  answer.append(std::string_view(text).substr(copied, outline.value_end - copied));
  return answer;
}

// The record's session_id when it is a string (the last one, as a parser keeps), else "".
std::string pending_session_id(const PendingSelection& selection) {
  std::string id;
  for (const detail::JsonMember& member : selection.outline.members) {
    if (member.key != "session_id") continue;
    const auto value = nlohmann::json::parse(
        std::string_view(selection.text).substr(member.value_begin, member.value_end - member.value_begin));
    id = value.is_string() ? value.get<std::string>() : std::string();
  }
  return id;
}

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

std::expected<std::string, std::string> corel_bridge_peek(const platform::PackageIdentity& identity) {
  auto folder = corel_bridge_dir(identity);
  if (!folder) return std::unexpected(folder.error());
  auto pending = read_pending(*folder);
  if (!pending) return std::unexpected(pending.error());
  if (!*pending) return std::string(R"({"pending":false})");
  return with_pending_flag(std::move(**pending));
}

std::expected<std::string, std::string> corel_bridge_ack(std::string_view session_id,
                                                         const platform::PackageIdentity& identity) {
  auto id = validate_corel_session_id(session_id);
  if (!id) return std::unexpected(id.error());
  auto folder = corel_bridge_dir(identity);
  if (!folder) return std::unexpected(folder.error());
  auto pending = read_pending(*folder);
  if (!pending) return std::unexpected(pending.error());
  if (!*pending) return std::string(R"({"ok":true,"alreadyGone":true})");
  const std::string record_id = pending_session_id(**pending);
  if (record_id != *id) return std::unexpected("Corel ACK session mismatch: pending=" + record_id + ", ack=" + *id);
  auto created = create_corel_bridge_dir(identity);
  if (!created) return std::unexpected(created.error());
  const fs::path accepted = *created / ("accepted_" + *id + ".json");
  remove_quietly(accepted);
  if (std::rename((*created / kPendingFile).c_str(), accepted.c_str()) != 0)
    return std::unexpected("cannot ACK Corel request: " + system_text(errno));
  models::JsonWriter answer;
  answer.begin_object();
  answer.key("ok");
  answer.boolean(true);
  answer.key("sessionId");
  answer.string(*id);
  answer.end_object();
  return answer.take();
}

}  // namespace brennholt::corel
