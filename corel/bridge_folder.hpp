#pragma once
// The bridge folder that the program and the CorelDRAW receivers share, its file names, the
// rule that turns session and transfer ids into safe file-name parts, publishing a file
// whole, and the age after which a waiting transfer counts as abandoned.
//
// Nothing here locks: every final name has one kind of writer and appears only by moving a
// complete temporary file onto it.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/package_identity.hpp"

namespace brennholt::corel {

namespace fs = std::filesystem;

inline constexpr std::string_view kPendingFile = "pending.json";
inline constexpr std::string_view kTransferPendingFile = "transfer_pending.json";
inline constexpr std::string_view kTransferPendingX3File = "transfer_pending_x3.json";
inline constexpr std::string_view kTransferResultFile = "transfer_result.json";
inline constexpr std::string_view kX3TriggerScriptFile = "x3_auto_import_trigger.vbs";

inline constexpr std::string_view kInvalidSessionId = "invalid Corel session id";
inline constexpr std::string_view kCannotCreateBridgeDir = "cannot create Corel bridge dir: ";
inline constexpr std::size_t kMaxSessionIdLength = 120;
// A waiting transfer this old or older was abandoned by its receiver.
inline constexpr long long kAbandonedTransferSeconds = 31;

// The application user model id of a packaged program: the system's id when it belongs to
// the package family, else the family name with "!Brennholt"; nothing unless both parts
// around the first "!" are non-empty ASCII letters, digits, ".", "-" and "_".
std::optional<std::string> current_app_user_model_id(const platform::PackageIdentity& identity);

// The bridge folder, computed afresh on every call and not created: the package's
// LocalState/CorelBridge when packaged, else VELMORA/CorelBridge in the per-user base.
std::expected<fs::path, std::string> corel_bridge_dir(const platform::PackageIdentity& identity);

// The bridge folder, created with its missing parents ("cannot create Corel bridge dir: ..."):
// VELMORA and CorelBridge (a package's CorelBridge) private to the user (0700), the folders
// above them ordinary ones; a folder that exists keeps its mode.
std::expected<fs::path, std::string> create_corel_bridge_dir(const platform::PackageIdentity& identity);

// Keeps the ASCII letters, digits, "-" and "_" in order and drops every other character;
// 1 to 120 kept characters pass, else "invalid Corel session id".
std::expected<std::string, std::string> validate_corel_session_id(std::string_view id);

// Which step of publishing failed, with the system's text.
struct PublishError {
  enum class Stage { write, publish } stage;
  std::string message;
};

// Writes `text` beside `final_name` under a temporary name of the program's own, flushes it
// and moves it onto `final_name`: readers see no file or the whole one.
std::expected<fs::path, PublishError> publish_bridge_file(const fs::path& folder, std::string_view final_name,
                                                          std::string_view text);

// Removes the temporaries that earlier runs of the program left in the bridge folder when they
// died between writing and moving a file. For the program's start.
void remove_bridge_leftovers(const platform::PackageIdentity& identity);

// True when the file was last modified kAbandonedTransferSeconds or more ago, in whole
// seconds. A time that cannot be read or lies in the future counts as recent.
bool waiting_file_abandoned(const fs::path& file);

// Deletes a file and ignores failures: a file already gone, or locked, is left as it is.
void remove_quietly(const fs::path& file);


}  // namespace brennholt::corel
