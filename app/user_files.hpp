#pragma once
// The per-user language, settings and source-session files, and their six commands.
// The native side stores whatever JSON the pages send and hands it back unchanged.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_answer.hpp"
#include "app/command_args.hpp"

namespace brennholt::app {

inline constexpr int kMaxStoredJsonDepth = 128;

// "en" when the text, trimmed of Unicode white space, is "en" in any letter case; else "uk".
std::string normalize_language(std::string_view text);

// The stored language; seeds `language_file` from `default_file` when it is missing.
std::expected<std::string, std::string> read_ui_language(const std::filesystem::path& language_file,
                                                         const std::filesystem::path& default_file);

// One of the two stored JSON files.
struct StoredJsonFile {
  std::string_view file_name;  // "ui_settings.json"
  std::string_view subject;    // "Brennholt UI settings", as the error texts name it
};
inline constexpr StoredJsonFile kUiSettingsFile{"ui_settings.json", "Brennholt UI settings"};
inline constexpr StoredJsonFile kSourceSessionFile{"source_session.json", "Brennholt source session"};

// Reads one JSON value: surrounding white space only, no byte-order mark, at most 128 levels.
std::expected<nlohmann::json, std::string> parse_stored_json(std::string_view text);
// The stored form: sorted keys, two-blank indent, LF line ends, no final line end.
std::expected<std::string, std::string> encode_stored_json(const nlohmann::json& value);

// Nothing when the file does not exist.
std::expected<std::optional<nlohmann::json>, std::string> load_stored_json(const std::filesystem::path& folder,
                                                                           const StoredJsonFile& file);
// Answers the published file's full path.
std::expected<std::filesystem::path, std::string> save_stored_json(const std::filesystem::path& folder,
                                                                  const StoredJsonFile& file,
                                                                  const nlohmann::json& value);

CommandAnswer ui_language_get();
CommandAnswer ui_language_set(const CommandArgs& args);
CommandAnswer ui_settings_load();
CommandAnswer ui_settings_save(const CommandArgs& args);
CommandAnswer source_session_load();
CommandAnswer source_session_save(const CommandArgs& args);

}  // namespace brennholt::app
