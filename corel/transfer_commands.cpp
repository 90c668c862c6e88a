/*
 * Exchanges JSON records with the CorelDRAW receivers through files in the bridge folder. Both
 * transfer writers query the running processes, check target, id, protocol and adapter, and only
 * then hand over to a shared publishing step that keeps at most one waiting file per kind. Both
 * kinds share a single result file, which publishing clears and the take call reads and deletes.
 * The take call also looks at the running flag that the X3 auto-import holds, and leaves the
 * result alone until it falls. Responses skip the process and pending checks and go to a file
 * named by session.
 */
#include "corel/transfer_commands.hpp"

#include <algorithm>
#include <optional>

#include "corel/bridge_json.hpp"
#include "corel/corel_processes.hpp"
#include "corel/detail/ascii_text.hpp"
#include "corel/detail/json_member.hpp"
#include "corel/detail/json_outline.hpp"
#include "platform/private_folder.hpp"
#include "platform/regular_file.hpp"
#include "records/found_value.hpp"
#include "records/json_writer.hpp"
#include "records/record_reader.hpp"

namespace brennholt::corel {
namespace {

constexpr std::string_view kProtocol07 = "brennholt-transfer/0.7";
constexpr std::string_view kProtocol06 = "brennholt-transfer/0.6";
// Follows the caller's read prefix, so bad bytes are reported as a failed read and not as a JSON
// error.
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// Where one kind of transfer goes, and the texts of its failures.
struct TransferKind {
  // Filled by position in both constants below, so their texts must keep this order.
  std::string_view file, already_pending, cannot_serialize, cannot_write, cannot_publish;
};
constexpr TransferKind kModernTransfer{kTransferPendingFile,
                                       kTransferPending,
                                       "cannot serialize Corel transfer: ",
                                       "cannot write Corel transfer temp file: ",
                                       "cannot publish Corel transfer: "};
constexpr TransferKind kX3Transfer{kTransferPendingX3File,
                                   kX3TransferPending,
                                   "cannot serialize X3 transfer: ",
                                   "cannot write X3 transfer temp file: ",
                                   "cannot publish X3 transfer: "};

std::string join(std::string_view a, std::string_view b) { return models::join_text({a, b}); }

// `transfer_id`, cleaned by the id rule.
std::expected<std::string, std::string> transfer_id(const nlohmann::ordered_json& transfer) {
  // Only text counts as an id; a number is refused like a missing one. The cleaned form goes into
  // the answer alone, while the published record keeps what the caller sent.
  const nlohmann::ordered_json* id = detail::find_member(transfer, "transfer_id");
  if (!id || !id->is_string()) return std::unexpected(std::string("Corel transfer has no transfer_id"));
  return validate_corel_session_id(id->get<std::string>());
}

std::expected<void, std::string> check_protocol(const nlohmann::ordered_json& transfer) {
  const std::string protocol = detail::text_member(transfer, "protocol");
  if (protocol != kProtocol07 && protocol != kProtocol06)
    return std::unexpected(join("unsupported Corel transfer protocol: ", protocol));
  return {};
}

// A non-negative integer, or a text of decimal digits, that fits in 32 bits.
std::optional<std::uint32_t> target_process_id(const nlohmann::ordered_json& transfer) {
  const nlohmann::ordered_json* id = detail::find_member(transfer, "target_process_id");
  if (!id) return std::nullopt;
  if (const std::optional<std::uint64_t> value = detail::non_negative_integer(*id)) {
    // Tested before the cast, which would turn 4294967296 into 0.
    if (*value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
  }
  if (!id->is_string()) return std::nullopt;
  return detail::read_decimal_u32(id->get_ref<const std::string&>());
}

// The modern add-in that must take the transfer is running.
std::expected<void, std::string> check_modern_target(const nlohmann::ordered_json& transfer,
                                                     const std::vector<CorelProcessRow>& rows) {
  // An empty value means that the id is missing or unusable, and both cases fall back to accepting
  // any running CorelDRAW with a major of 17 or more.
  const std::optional<std::uint32_t> pid = target_process_id(transfer);
  if (!pid) {
    if (std::none_of(rows.begin(), rows.end(), [](const CorelProcessRow& row) { return row.major >= 17; }))
      return std::unexpected(std::string("No compatible Modern CorelDRAW receiver is running. No transfer was queued."));
    return {};
  }
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const CorelProcessRow& r) { return r.pid == *pid; });
  const std::string id = std::to_string(*pid);
  if (row == rows.end())
    return std::unexpected(models::join_text({"Target CorelDRAW process PID ", id, " is not running. No transfer was queued."}));
  if (is_legacy_major(row->major)) return std::unexpected(std::string(kLegacyNeedsGms));
  const std::string path(detail::trim_ascii_space(detail::text_member(transfer, "target_process_path")));
  // The system may give a process id to another program once its owner has ended, so the path is
  // compared as well. Windows paths ignore case, hence the loose comparison, and when either side
  // has no path the id alone decides.
  if (!path.empty() && !row->path.empty() && !detail::equal_ignoring_ascii_case(path, row->path))
    return std::unexpected(models::join_text({"Target CorelDRAW PID ", id, " path changed. No transfer was queued."}));
  return {};
}

// Creates the folder, clears an abandoned transfer and the last result, and publishes.
std::expected<fs::path, std::string> publish_transfer(const nlohmann::ordered_json& transfer, const TransferKind& kind,
                                                      const CorelBridge& bridge) {
  auto folder = create_corel_bridge_dir(bridge.identity);
  if (!folder) return std::unexpected(folder.error());
  const fs::path waiting = *folder / kind.file;
  // A waiting transfer blocks a new one until it counts as abandoned, so a receiver does not lose
  // one it has yet to import.
  if (platform::entry_exists(waiting)) {
    if (!waiting_file_abandoned(waiting)) return std::unexpected(std::string(kind.already_pending));
    remove_quietly(waiting);
  }
  // Cleared before publishing: the receiver may answer as soon as the transfer appears, and a
  // later removal could delete that new result.
  remove_quietly(*folder / kTransferResultFile);
  auto published = publish_bridge_file(*folder, kind.file, compact_page_json(transfer));
  if (!published) {
    // Both stages fail with the same error type, and the stage picks the text: writing the
    // temporary file, or publishing it.
    const std::string_view prefix =
        published.error().stage == PublishError::Stage::write ? kind.cannot_write : kind.cannot_publish;
    return std::unexpected(join(prefix, published.error().message));
  }
  return *published;
}

// Adds members to an object that the caller opens and closes itself, which lets the X3 answer
// append its adapter after them.
void write_transfer_answer(models::JsonWriter& out, const std::string& id, const fs::path& path) {
  out.key("ok");
  out.boolean(true);
  out.key("transferId");
  out.string(id);
  out.key("path");
  out.string(path.string());
}

}  // namespace

std::expected<nlohmann::ordered_json, std::string> read_bridge_record(const fs::path& folder, std::string_view name,
                                                                      std::string_view read_failure,
                                                                      std::string_view json_failure) {
  auto text = platform::read_file_below(folder, std::string(name));
  if (!text) return std::unexpected(join(read_failure, text.error().message));
  if (!detail::is_utf8(*text)) return std::unexpected(join(read_failure, kNotUtf8));
  // Through the record reader, which bounds the nesting: records are written back by recursion.
  auto record = models::read_value<nlohmann::ordered_json>(*text);
  if (!record) return std::unexpected(join(json_failure, record.error()));
  return record;
}

std::expected<std::string, std::string> corel_bridge_write_transfer(const nlohmann::ordered_json& transfer,
                                                                    const CorelBridge& bridge) {
  // A query that cannot run says nothing about CorelDRAW: it refuses, and deletes nothing.
  auto rows = list_corel_processes(bridge.processes);
  if (!rows) return std::unexpected(rows.error());
  // With no CorelDRAW running, a modern transfer still waiting has nobody to take it, so it is
  // dropped and cannot block the next one. The refusal is the same when the folder lookup fails.
  if (rows->empty()) {
    if (auto folder = corel_bridge_dir(bridge.identity)) remove_quietly(*folder / kTransferPendingFile);
    return std::unexpected(std::string(kCorelNotRunning));
  }
  auto id = transfer_id(transfer);
  if (!id) return std::unexpected(id.error());
  if (auto protocol = check_protocol(transfer); !protocol) return std::unexpected(protocol.error());
  // The adapter is optional here: missing, empty or non-text values pass, and only a different
  // name is refused.
  if (const nlohmann::ordered_json* adapter = detail::find_member(transfer, "target_adapter")) {
    const std::string value = adapter->is_string() ? adapter->get<std::string>() : std::string();
    if (!value.empty() && value != kAdapterModern)
      return std::unexpected(join("Modern transfer has wrong target_adapter: ", value));
  }
  if (auto target = check_modern_target(transfer, *rows); !target) return std::unexpected(target.error());
  auto path = publish_transfer(transfer, kModernTransfer, bridge);
  if (!path) return std::unexpected(path.error());
  models::JsonWriter out;
  out.begin_object();
  write_transfer_answer(out, *id, *path);
  out.end_object();
  return out.take();
}

std::expected<std::string, std::string> corel_bridge_write_transfer_x3(const nlohmann::ordered_json& transfer,
                                                                       const CorelBridge& bridge) {
  auto rows = list_corel_processes(bridge.processes);
  if (!rows) return std::unexpected(rows.error());
  // Only the success of the selection matters here; the chosen row is dropped, and the auto-import
  // selects again from a new process list when it runs.
  if (auto target = select_legacy_corel_target(transfer, *rows); !target) return std::unexpected(target.error());
  auto id = transfer_id(transfer);
  if (!id) return std::unexpected(id.error());
  if (auto protocol = check_protocol(transfer); !protocol) return std::unexpected(protocol.error());
  // Unlike the modern check this one demands the exact name, so a missing adapter fails as empty
  // text.
  if (const std::string adapter = detail::text_member(transfer, "target_adapter"); adapter != kAdapterX3)
    return std::unexpected(join("X3 transfer has wrong target_adapter: ", adapter));
  auto path = publish_transfer(transfer, kX3Transfer, bridge);
  if (!path) return std::unexpected(path.error());
  models::JsonWriter out;
  out.begin_object();
  write_transfer_answer(out, *id, *path);
  out.key("adapter");
  out.string(kAdapterX3);
  out.end_object();
  return out.take();
}

std::expected<std::string, std::string> corel_bridge_take_transfer_result(const CorelBridge& bridge,
                                                                          const std::atomic<bool>& legacy_import_running) {
  constexpr std::string_view kNotAvailable = R"({"available":false})";
  // The running import was given the path of this file and may still be writing it, so it is
  // neither read nor deleted until the flag falls.
  if (legacy_import_running.load()) return std::string(kNotAvailable);
  auto folder = corel_bridge_dir(bridge.identity);
  if (!folder) return std::unexpected(folder.error());
  if (!platform::entry_exists(*folder / kTransferResultFile)) return std::string(kNotAvailable);
  auto result = read_bridge_record(*folder, kTransferResultFile, "cannot read Corel transfer result: ",
                                   "Corel transfer result JSON error: ");
  if (!result) return std::unexpected(result.error());
  // Deleted only after it was read and parsed: a malformed record stays and gives its error again
  // on the next call.
  remove_quietly(*folder / kTransferResultFile);
  // Indexing by name works on objects only; an array, for example, would throw, so other values
  // are returned as they are.
  if (result->is_object()) (*result)["available"] = true;
  return compact_page_json(*result);
}

std::expected<std::string, std::string> corel_bridge_write_response(const nlohmann::ordered_json& response,
                                                                     const CorelBridge& bridge) {
  const nlohmann::ordered_json* session = detail::find_member(response, "session_id");
  if (!session || !session->is_string()) return std::unexpected(std::string("Corel response has no session_id"));
  // The cleaned id becomes part of the file name below, so cleaning must come first, and ids that
  // clean to the same text share one file.
  auto id = validate_corel_session_id(session->get<std::string>());
  if (!id) return std::unexpected(id.error());
  auto folder = create_corel_bridge_dir(bridge.identity);
  if (!folder) return std::unexpected(folder.error());
  auto path = publish_bridge_file(*folder, "response_" + *id + ".json", indented_page_json(response));
  if (!path) {
    const bool writing = path.error().stage == PublishError::Stage::write;
    return std::unexpected(
        join(writing ? "cannot write Corel response temp file: " : "cannot publish Corel response: ", path.error().message));
  }
  models::JsonWriter out;
  out.begin_object();
  out.key("ok");
  out.boolean(true);
  out.key("sessionId");
  out.string(*id);
  out.key("path");
  out.string(path->string());
  out.end_object();
  return out.take();
}

}  // namespace brennholt::corel
