/*
 * Keeps three small per-user files in the product data folder and answers the commands that load
 * and save them. A read takes the whole file, checks it as UTF-8, then reduces it to "en" or "uk"
 * or parses it as JSON within a depth limit. A write goes the other way: the value is normalised
 * or encoded first and then handed to an atomic file write. Each command stops at the first
 * failure and returns its text. A session save also sets an unreadable stored session aside first.
 */
#include "app/user_files.hpp"

#include <algorithm>
#include <ctime>
#include <system_error>

#include "platform/regular_file.hpp"
#include "platform/user_folders.hpp"

namespace brennholt::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLanguageFile = "ui_language.txt";
constexpr std::string_view kLanguageDefaultFile = "ui_language_default.txt";

// Decodes one UTF-8 sequence at `at`; false when the bytes are not valid UTF-8.
bool next_code_point(std::string_view text, std::size_t& at, char32_t& code) {
  // `at` must lie inside the text, since the lead byte is read unchecked. It moves only on
  // success, so after a failure it still marks the start of the bad sequence.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    code = lead;
    ++at;
    return true;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  if (at + length > text.size()) return false;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Refuses overlong forms, values above the Unicode range and surrogates. C1 81 would decode to
  // (1 << 6) | 1 = 0x41, which is below the two-byte minimum of 0x80, so it fails.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  at += length;
  return true;
}

bool is_valid_utf8(std::string_view text) {
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size();)
    if (!next_code_point(text, at, code)) return false;
  return true;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Reads the whole regular file as UTF-8 text.
std::expected<std::string, std::string> read_utf8_file(const fs::path& path) {
  auto text = platform::read_regular_file(path);
  if (!text) return std::unexpected(text.error().message);
  if (!is_valid_utf8(*text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return std::move(*text);
}

std::expected<void, std::string> store_language(const fs::path& file, const std::string& language) {
  auto written = platform::write_file_atomically(file, language);
  if (!written) return std::unexpected(written.error().message);
  return {};
}

nlohmann::json default_settings() {
  return {{"version", 1}, {"values", nlohmann::json::object()}, {"advancedOpen", false}};
}

nlohmann::json default_session() {
  return {{"version", 1},
          {"sources", nlohmann::json::array()},
          {"selectedId", nullptr},
          {"viewMode", "all"},
          {"freshInstall", true}};
}

// Counts array and object levels: a plain number is 0, {} is 1 and [[1]] is 2. The walk stops at
// the first level past the limit, so a result of 129 means "too deep", not the exact depth.
int nesting_depth(const nlohmann::json& value) {
  // Iterative, so a hostile value cannot exhaust the stack.
  int deepest = 0;
  std::vector<std::pair<const nlohmann::json*, int>> stack{{&value, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    if (deepest > kMaxStoredJsonDepth) return deepest;
    for (const auto& child : *node) stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

// Where a text opens its 129th nested array or object, before any tree is built for it.
std::optional<std::string> nesting_beyond_limit(std::string_view text) {
  // The scan only counts; whether brackets match in kind is left to the parser. Columns count
  // bytes from 1, so a two-byte letter takes two columns.
  int depth = 0;
  std::size_t line = 1, column = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (c == '\n') {
      ++line, column = 0;
      continue;
    }
    ++column;
    // Brackets inside strings do not nest, so strings are tracked, and an escaped quote must not
    // end one: in "a\"[" the bracket is still text.
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxStoredJsonDepth)
        return "recursion limit exceeded at line " + std::to_string(line) + ", column " + std::to_string(column);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

// Drops the JSON library's leading tag, so "[json.exception.parse_error.101] parse error at ..."
// becomes "parse error at ..."; a text without such a tag stays whole.
std::string without_exception_tag(const char* what) {
  std::string text = what;
  if (!text.empty() && text.front() == '[') {
    const auto end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

// For the bytes C2 A0 20 45 4E 0A (no-break space, blank, "EN", line feed) `begin` ends at 3 and
// `end` at 5, which leaves "EN" and gives "en". Text that is all white space leaves nothing and
// gives "uk".
std::string normalize_language(std::string_view text) {
  // Trim Unicode white space at both ends; an invalid sequence ends the trimming there.
  std::size_t begin = 0, end = text.size();
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    std::size_t next = at;
    if (!next_code_point(text, next, code) || !is_unicode_space(code)) break;
    begin = at = next;
  }
  for (std::size_t at = begin, last_end = begin; at < text.size();) {
    char32_t code = 0;
    if (!next_code_point(text, at, code)) {
      // A bad sequence keeps the whole tail, blanks before it included: "en" followed by a blank
      // and the byte FF is no longer two letters and gives "uk".
      end = text.size();
      break;
    }
    if (!is_unicode_space(code)) last_end = at;
    end = last_end;
  }
  const std::string_view trimmed = text.substr(begin, end - begin);
  const bool english = trimmed.size() == 2 && (trimmed[0] == 'e' || trimmed[0] == 'E') &&
                       (trimmed[1] == 'n' || trimmed[1] == 'N');
  return english ? "en" : "uk";
}

// A default file that is missing or unreadable is no error: it counts as no text, so "uk" is
// stored. Once the language file exists the default is not consulted, and an unreadable language
// file is an error rather than a reason to seed again.
std::expected<std::string, std::string> read_ui_language(const fs::path& language_file,
                                                         const fs::path& default_file) {
  if (!platform::entry_exists(language_file)) {
    auto installed = read_utf8_file(default_file);
    const std::string language = normalize_language(installed ? *installed : std::string());
    if (auto stored = store_language(language_file, language); !stored)
      return std::unexpected("cannot save initial UI language: " + stored.error());
    return language;
  }
  auto text = read_utf8_file(language_file);
  if (!text) return std::unexpected("cannot read UI language: " + text.error());
  return normalize_language(*text);
}

std::expected<nlohmann::json, std::string> parse_stored_json(std::string_view text) {
  // The JSON library would skip a byte-order mark; the stored form never has one.
  if (text.starts_with("\xEF\xBB\xBF"))
    return std::unexpected(std::string("parse error at line 1, column 1: a byte-order mark is not allowed"));
  if (auto deep = nesting_beyond_limit(text)) return std::unexpected(*deep);
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    return std::unexpected(without_exception_tag(error.what()));
  }
}

std::expected<std::string, std::string> encode_stored_json(const nlohmann::json& value) {
  // Depth is checked before `dump`, which calls itself for nested levels and could run out of
  // stack. Reading has the same limit, so a saved value is not refused for its depth later.
  if (nesting_depth(value) > kMaxStoredJsonDepth)
    return std::unexpected("nesting deeper than " + std::to_string(kMaxStoredJsonDepth) + " levels");
  try {
    // nlohmann keeps object keys in a sorted map, so every level comes out in byte order.
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(without_exception_tag(error.what()));
  }
}

std::expected<std::optional<nlohmann::json>, std::string> load_stored_json(const fs::path& folder,
                                                                           const StoredJsonFile& file) {
  const fs::path path = folder / file.file_name;
  const std::string subject(file.subject);
  if (!platform::entry_exists(path)) return std::nullopt;
  auto text = read_utf8_file(path);
  if (!text) return std::unexpected("cannot read " + subject + ": " + text.error());
  auto value = parse_stored_json(*text);
  if (!value) return std::unexpected(subject + " JSON error: " + value.error());
  return value;
}

std::expected<fs::path, std::string> save_stored_json(const fs::path& folder, const StoredJsonFile& file,
                                                     const nlohmann::json& value) {
  const std::string subject(file.subject);
  // Encoding comes before any file access, so a value that cannot be encoded writes nothing.
  auto bytes = encode_stored_json(value);
  if (!bytes) return std::unexpected("cannot serialize " + subject + ": " + bytes.error());
  const fs::path path = folder / file.file_name;
  auto written = platform::write_file_atomically(path, *bytes);
  if (!written) {
    const char* verb = written.error().stage == platform::AtomicWriteError::Stage::write ? "write" : "publish";
    return std::unexpected(std::string("cannot ") + verb + " " + subject + ": " + written.error().message);
  }
  return path;
}

CommandAnswer ui_language_get() {
  auto folder = platform::product_data_folder();
  if (!folder) return std::unexpected(folder.error());
  auto program = platform::executable_path();
  if (!program) return std::unexpected("cannot locate Brennholt executable: " + program.error());
  auto language = read_ui_language(*folder / kLanguageFile, program->parent_path() / kLanguageDefaultFile);
  if (!language) return std::unexpected(language.error());
  return json_answer(*language);
}

CommandAnswer ui_language_set(const CommandArgs& args) {
  auto requested = args.text("language");
  if (!requested) return std::unexpected(requested.error());
  // Text other than "en" is not refused but becomes "uk", and the answer is the stored form, not
  // the text sent.
  const std::string language = normalize_language(*requested);
  auto folder = platform::product_data_folder();
  if (!folder) return std::unexpected(folder.error());
  if (auto stored = store_language(*folder / kLanguageFile, language); !stored)
    return std::unexpected("cannot save UI language: " + stored.error());
  return json_answer(language);
}

namespace {


CommandAnswer save_command(const CommandArgs& args, const StoredJsonFile& file) {
  auto state = args.json("state");
  if (!state) return std::unexpected(state.error());
  auto folder = platform::product_data_folder();
  if (!folder) return std::unexpected(folder.error());
  auto path = save_stored_json(*folder, file, *state);
  if (!path) return std::unexpected(path.error());
  return json_answer({{"ok", true}, {"path", path->string()}});
}

}  // namespace

CommandAnswer ui_settings_load() {
  auto folder = platform::product_data_folder();
  if (!folder) return std::unexpected(folder.error());
  auto stored = load_stored_json(*folder, kUiSettingsFile);
  if (!stored) return std::unexpected(stored.error());
  // The defaults stand in only for a missing file; a damaged one has already been returned as an
  // error above, so it is not hidden.
  return json_answer(stored->value_or(default_settings()));
}
CommandAnswer ui_settings_save(const CommandArgs& args) { return save_command(args, kUiSettingsFile); }

CommandAnswer source_session_load() {
  auto folder = platform::product_data_folder();
  if (!folder) return std::unexpected(folder.error());
  auto stored = load_stored_json(*folder, kSourceSessionFile);
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return json_answer(default_session());
  // A stored session is never a fresh install, whatever the file says.
  if ((*stored)->is_object()) (**stored)["freshInstall"] = false;
  // The flag is changed in the answer only, not in the file. A stored value that is not an object
  // is handed back as it is, since it has no place for the key.
  return json_answer(**stored);
}

namespace {

// A stored session that cannot be read is never overwritten: it is renamed beside the new one
// ("source_session.unreadable-<UTC time>.json", a counter added on a clash) before the save.
// Answers the new name, or nothing when the stored session reads or does not exist.
std::expected<std::optional<fs::path>, std::string> keep_unreadable_session(const fs::path& folder) {
  // The outer result is true both for a readable session and for a missing file, so only a failed
  // read or parse goes on to the rename.
  if (load_stored_json(folder, kSourceSessionFile)) return std::nullopt;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string stem = std::string("source_session.unreadable-") + stamp;
  fs::path kept = folder / (stem + ".json");
  // Looks for a free name: after <stem>.json come <stem>-2.json and <stem>-3.json. The stamp
  // counts whole seconds, so two renames within one second start from the same stem.
  for (int n = 2; platform::entry_exists(kept); ++n) kept = folder / (stem + "-" + std::to_string(n) + ".json");
  std::error_code error;
  // A failed rename stops the save, so the unreadable file stays under its own name instead of
  // being replaced.
  fs::rename(folder / kSourceSessionFile.file_name, kept, error);
  if (error) return std::unexpected("cannot keep unreadable Brennholt source session: " + error.message());
  return kept;
}

}  // namespace

CommandAnswer source_session_save(const CommandArgs& args) {
  auto state = args.json("state");
  if (!state) return std::unexpected(state.error());
  auto folder = platform::product_data_folder();
  if (!folder) return std::unexpected(folder.error());
  // Must run before the save, which would replace the unreadable file. The argument and the folder
  // are checked first, so a bad call renames nothing.
  auto kept = keep_unreadable_session(*folder);
  if (!kept) return std::unexpected(kept.error());
  auto path = save_stored_json(*folder, kSourceSessionFile, *state);
  if (!path) return std::unexpected(path.error());
  nlohmann::json answer{{"ok", true}, {"path", path->string()}};
  if (*kept) answer["keptAside"] = (*kept)->string();
  return json_answer(answer);
}

}  // namespace brennholt::app
