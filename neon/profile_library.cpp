/*
 * Runs a library request as load, change in memory and publish, all under one lock. A GET ends
 * after the load and writes nothing. Any accepted change saves the complete list, so the first one
 * also writes the built-in profiles to the user's file. A failure before the publish leaves the
 * files as they were, and the publish orders its renames so that the main file or the backup can
 * still supply the list.
 */
#include "neon/profile_library.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>

#include "neon/bundled_profiles.hpp"
#include "neon/profile_entry.hpp"
#include "platform/regular_file.hpp"
#include "records/record_reader.hpp"

namespace brennholt::neon {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

// The counter tells apart ids made at the same clock reading within one run; the clock tells runs
// apart.
std::string next_profile_id() {
  static std::atomic<std::uint64_t> counter{0};
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return "profile-" + std::to_string(nanoseconds) + "-" + std::to_string(counter.fetch_add(1));
}

// A file error with the file's name, so that the user knows which entry of the folder is in
// the way.
std::string file_text(const fs::path& path, std::string_view message) {
  return path.filename().string() + ": " + std::string(message);
}

// The whole file, refused past the library's size limit without reading further. A link, pipe
// or folder in the file's place is refused at once.
std::expected<std::string, std::string> read_library_file(const fs::path& path) {
  auto bytes = platform::read_regular_file(path, kMaxProfileLibraryBytes);
  if (!bytes && bytes.error().kind == platform::FileReadError::Kind::too_large) return fail("Profile library too large");
  if (!bytes) return std::unexpected(file_text(path, bytes.error().message));
  return std::move(*bytes);
}

std::expected<Json, std::string> load_entries(const fs::path& main, const fs::path& backup) {
  Json entries;
  // The backup is read only when the main name is empty, as after a stop between the two renames
  // of a publish. A main file that exists but cannot be read or parsed gives an error and is not
  // replaced by the backup.
  const fs::path source = platform::entry_exists(main) ? main : backup;
  if (platform::entry_exists(source)) {
    auto bytes = read_library_file(source);
    if (!bytes) return std::unexpected(bytes.error());
    // Through the record reader, which bounds the nesting: the answer and the published file
    // are written by recursion.
    auto document = models::read_value<Json>(*bytes);
    if (!document) return std::unexpected("Profile library JSON: " + document.error());
    // The end iterator only fills the place for a document that is not an object; the next line
    // tests the type again before it uses the iterator.
    auto profiles = document->is_object() ? document->find("profiles") : document->end();
    if (!document->is_object() || profiles == document->end() || !profiles->is_array()) return fail("Invalid profile library");
    entries = std::move(*profiles);
  } else {
    const Json seed = Json::parse(bundled_profiles_seed());
    auto profiles = seed.find("profiles");
    if (profiles == seed.end() || !profiles->is_array()) return fail("Missing bundled profiles");
    // Ids are assigned only to the seed; entries from a file keep the ids saved there.
    entries = assign_builtin_profile_ids(*profiles);
  }
  if (entries.size() > kMaxProfileLibraryEntries) return fail("Profile library limit: 1000");
  return entries;
}

// Checks the entry and gives it `id`.
std::expected<Json, std::string> checked_entry(const std::optional<Json>& entry, std::string id) {
  if (!entry) return fail("Profile missing");
  // The parsed result holds only the name and the profile, so an id sent inside the entry is
  // dropped and the caller's id is the one stored.
  auto parsed = parse_neon_profile(*entry);
  if (!parsed) return std::unexpected(parsed.error());
  (*parsed)["id"] = std::move(id);
  return parsed;
}

// Changes the list only after every check has passed, so an error leaves it untouched.
std::expected<void, std::string> apply(Json& entries, const models::LibraryRequest& request) {
  const std::string& method = request.method;
  if (method == "POST") {
    // With 999 entries one more is accepted; at 1000 it is refused, which keeps the list within
    // the limit that the load enforces.
    if (entries.size() >= kMaxProfileLibraryEntries) return fail("Profile library limit: 1000");
    auto entry = checked_entry(request.entry, next_profile_id());
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
    return {};
  }
  if (method != "PUT" && method != "DELETE") return fail("Unknown profile operation");
  if (!request.id) return fail("Profile ID missing");
  // The prefix decides, before any lookup, so an unknown id starting with "builtin-" also gets
  // this answer.
  if (request.id->starts_with("builtin-")) return fail("Built-in profiles are read-only");
  const auto index = find_profile_index(entries, *request.id);
  if (!index) return fail("Profile not found");
  if (method == "DELETE") {
    entries.erase(*index);
    return {};
  }
  auto entry = checked_entry(request.entry, *request.id);
  if (!entry) return std::unexpected(entry.error());
  // The entry keeps its id and its position in the list.
  entries[*index] = std::move(*entry);
  return {};
}

// The new copy is written afresh (whatever stands in its place is replaced, never opened) and
// removed again on every failure after it; the main file and the backup are moved only by
// renames, which never follow a link.
std::expected<void, std::string> publish(const fs::path& main, std::string_view bytes, ProfileLibraryServices& services) {
  const fs::path backup = profile_library_backup(main), fresh = profile_library_new_copy(main);
  // The new copy takes the library's mode, so that a library the user made private stays so.
  if (auto written = platform::write_fresh_file(fresh, bytes, main); !written)
    return std::unexpected(file_text(fresh, written.error()));
  const auto failed = [&](std::string text) {
    std::error_code ignored;
    fs::remove(fresh, ignored);
    return std::unexpected(std::move(text));
  };
  // With no main file, an existing backup is left alone, since it may be the copy this list was
  // loaded from.
  if (platform::entry_exists(main)) {
    // The old backup goes first to free its name; the main file still holds the current version at
    // this point.
    if (platform::entry_exists(backup)) {
      std::error_code error;
      fs::remove(backup, error);
      if (error) return failed(file_text(backup, error.message()));
    }
    // From here until the next rename succeeds, the previous version exists only under the backup
    // name, where the load looks when the main file is absent.
    if (auto error = services.rename(main, backup)) return failed(error.message());
  }
  if (auto error = services.rename(fresh, main)) {
    // The main name is empty now: put the previous version back so the library keeps it.
    if (!platform::entry_exists(main) && platform::entry_exists(backup)) (void)services.rename(backup, main);
    // The answer carries the error of the failed rename, whether or not the previous version could
    // be put back.
    return failed("Cannot publish profile library: " + error.message());
  }
  return {};
}

}  // namespace

ProfileLibraryServices& process_profile_library() {
  // Declared before the services, which keep a reference to it; both are created once, on the
  // first call, and shared by later callers.
  static platform::PoisonableMutex lock;
  static ProfileLibraryServices services{lock, [](const fs::path& from, const fs::path& to) {
                                           std::error_code error;
                                           fs::rename(from, to, error);
                                           return error;
                                         }};
  return services;
}

Json assign_builtin_profile_ids(const Json& seed_profiles) {
  Json entries = Json::array();
  std::size_t k = 0;
  for (const Json& profile : seed_profiles) {
    Json entry = profile;
    // Only objects use up a number, and an id already in the seed is overwritten.
    if (entry.is_object()) entry["id"] = "builtin-" + std::to_string(++k);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::size_t> find_profile_index(const Json& entries, std::string_view id) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Json& entry = entries[i];
    // Entries that are not objects, or have no string id, are passed over, so a file holding them
    // still loads and can be searched.
    if (!entry.is_object()) continue;
    auto it = entry.find("id");
    if (it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == id) return i;
  }
  return std::nullopt;
}

fs::path profile_library_backup(const fs::path& library_file) {
  fs::path path = library_file;
  // Swaps only the last extension: "neon_print_profiles.json" becomes
  // "neon_print_profiles.backup.json" in the same folder, which keeps the renames within one
  // directory.
  return path.replace_extension("backup.json");
}

fs::path profile_library_new_copy(const fs::path& library_file) {
  fs::path path = library_file;
  return path.replace_extension("new.json");
}

void remove_profile_library_leftover(const fs::path& library_file, ProfileLibraryServices& services) {
  // Without the lock this could delete the new copy of a publish still running in this process.
  auto held = services.lock.lock();
  if (!held) return;
  const fs::path fresh = profile_library_new_copy(library_file);
  std::error_code error;
  // Looks at the entry itself, not at a link's target, so a link left under this name is removed
  // and its target stays.
  const auto status = fs::symlink_status(fresh, error);
  if (!error && fs::exists(status) && !fs::is_directory(status)) fs::remove(fresh, error);
}

std::expected<Json, std::string> run_neon_profile_library(const fs::path& library_file,
                                                          const models::LibraryRequest& request,
                                                          ProfileLibraryServices& services) {
  // Must stay in scope to the end: a change made by another request between the load and the
  // publish would otherwise be lost.
  auto held = services.lock.lock();
  if (!held) return fail("Profile library lock");
  auto entries = load_entries(library_file, profile_library_backup(library_file));
  if (!entries) return std::unexpected(entries.error());
  // An unknown method takes this path too and is refused by apply before anything is written.
  if (request.method != "GET") {
    if (auto applied = apply(*entries, request); !applied) return std::unexpected(applied.error());
    const Json document = {{"profiles", *entries}, {"schema", kProfileLibrarySchema}};
    const std::string bytes = document.dump(2, ' ', false);
    // Measured on the indented text that goes to disk, so a saved library stays within the size
    // the next load accepts.
    if (bytes.size() > kMaxProfileLibraryBytes) return fail("Profile library too large");
    if (auto published = publish(library_file, bytes, services); !published) return std::unexpected(published.error());
  }
  return Json{{"profiles", std::move(*entries)}};
}

}  // namespace brennholt::neon
