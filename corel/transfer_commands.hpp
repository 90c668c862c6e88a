#pragma once
// Layouts towards CorelDRAW and the outcome back: a transfer for the add-in of a modern
// CorelDRAW or for the macro of CorelDRAW X3-X6, checked against the running processes
// before anything is written and published whole; the receiver's result, taken once; and
// placement responses. Each answers the JSON text of its result or an error text.

#include <atomic>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "corel/bridge_folder.hpp"
#include "corel/corel_bridge.hpp"

namespace brennholt::corel {

inline constexpr std::string_view kCorelNotRunning =
    "CorelDRAW is not running. Open CorelDRAW and try again. No transfer was queued.";
inline constexpr std::string_view kLegacyNeedsGms = "CorelDRAW X3-X6 requires the Legacy GMS adapter, not the Modern queue.";
inline constexpr std::string_view kTransferPending =
    "A Corel transfer is already pending. Wait for the Connector to import it.";
inline constexpr std::string_view kX3TransferPending = "An X3 transfer is already pending. Wait for X3 to import it.";

// `corel_bridge_write_transfer`: publishes transfer_pending.json for the add-in.
std::expected<std::string, std::string> corel_bridge_write_transfer(const nlohmann::ordered_json& transfer,
                                                                    const CorelBridge& bridge);

// `corel_bridge_write_transfer_x3`: publishes transfer_pending_x3.json for the macro.
std::expected<std::string, std::string> corel_bridge_write_transfer_x3(const nlohmann::ordered_json& transfer,
                                                                       const CorelBridge& bridge);

// `corel_bridge_take_transfer_result`: the result record with "available": true, deleted
// once read; {"available":false} when there is none or while the X3 auto-import runs.
std::expected<std::string, std::string> corel_bridge_take_transfer_result(const CorelBridge& bridge,
                                                                          const std::atomic<bool>& legacy_import_running);

// `corel_bridge_write_response`: publishes response_<session id>.json, indented.
std::expected<std::string, std::string> corel_bridge_write_response(const nlohmann::ordered_json& response,
                                                                     const CorelBridge& bridge);

// A record file of the bridge folder as a JSON value: `read_failure` or `json_failure`
// followed by the system's or the parser's text when it cannot be read or parsed.
std::expected<nlohmann::ordered_json, std::string> read_bridge_record(const fs::path& folder, std::string_view name,
                                                                      std::string_view read_failure,
                                                                      std::string_view json_failure);

}  // namespace brennholt::corel
