#include "neon/profile_library.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

#include "neon/bundled_profiles.hpp"
#include "neon/profile_entry.hpp"
#include "records/record_reader.hpp"

namespace brennholt::neon {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }
std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string next_profile_id() {
  static std::atomic<std::uint64_t> counter{0};
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return "profile-" + std::to_string(nanoseconds) + "-" + std::to_string(counter.fetch_add(1));
}

bool present(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

// The whole file, refused past the library's size limit without reading further.
std::expected<std::string, std::string> read_library_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_text(errno));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(system_text(error));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxProfileLibraryBytes) {
      ::close(fd);
      return fail("Profile library too large");
    }
  }
  ::close(fd);
  return bytes;
}

std::expected<Json, std::string> load_entries(const fs::path& main, const fs::path& backup) {
  Json entries;
  const fs::path source = present(main) ? main : backup;
  if (present(source)) {
    auto bytes = read_library_file(source);
    if (!bytes) return std::unexpected(bytes.error());
    // Through the record reader, which bounds the nesting: the answer and the published file
    // are written by recursion.
    auto document = models::read_value<Json>(*bytes);
    if (!document) return std::unexpected("Profile library JSON: " + document.error());
    auto profiles = document->is_object() ? document->find("profiles") : document->end();
    if (!document->is_object() || profiles == document->end() || !profiles->is_array()) return fail("Invalid profile library");
    entries = std::move(*profiles);
  } else {
    const Json seed = Json::parse(bundled_profiles_seed());
    auto profiles = seed.find("profiles");
    if (profiles == seed.end() || !profiles->is_array()) return fail("Missing bundled profiles");
    entries = assign_builtin_profile_ids(*profiles);
  }
  if (entries.size() > kMaxProfileLibraryEntries) return fail("Profile library limit: 1000");
  return entries;
}

// Checks the entry and gives it `id`.
std::expected<Json, std::string> checked_entry(const std::optional<Json>& entry, std::string id) {
  if (!entry) return fail("Profile missing");
  auto parsed = parse_neon_profile(*entry);
  if (!parsed) return std::unexpected(parsed.error());
  (*parsed)["id"] = std::move(id);
  return parsed;
}

std::expected<void, std::string> apply(Json& entries, const models::LibraryRequest& request) {
  const std::string& method = request.method;
  if (method == "POST") {
    if (entries.size() >= kMaxProfileLibraryEntries) return fail("Profile library limit: 1000");
    auto entry = checked_entry(request.entry, next_profile_id());
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
    return {};
  }
  if (method != "PUT" && method != "DELETE") return fail("Unknown profile operation");
  if (!request.id) return fail("Profile ID missing");
  if (request.id->starts_with("builtin-")) return fail("Built-in profiles are read-only");
  const auto index = find_profile_index(entries, *request.id);
  if (!index) return fail("Profile not found");
  if (method == "DELETE") {
    entries.erase(*index);
    return {};
  }
  auto entry = checked_entry(request.entry, *request.id);
  if (!entry) return std::unexpected(entry.error());
  entries[*index] = std::move(*entry);
  return {};
}

// Creates or truncates the file and writes it through to the disk.
std::expected<void, std::string> write_new_copy(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(system_text(errno));
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(system_text(error));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(system_text(error));
  }
  if (::close(fd) != 0) return std::unexpected(system_text(errno));
  return {};
}

std::expected<void, std::string> publish(const fs::path& main, std::string_view bytes, ProfileLibraryServices& services) {
  const fs::path backup = profile_library_backup(main), fresh = profile_library_new_copy(main);
  if (auto written = write_new_copy(fresh, bytes); !written) return written;
  if (present(main)) {
    if (present(backup)) {
      std::error_code error;
      fs::remove(backup, error);
      if (error) return std::unexpected(error.message());
    }
    if (auto error = services.rename(main, backup)) return std::unexpected(error.message());
  }
  if (auto error = services.rename(fresh, main)) {
    // The main name is empty now: put the previous version back so the library keeps it.
    if (!present(main) && present(backup)) (void)services.rename(backup, main);
    return std::unexpected("Cannot publish profile library: " + error.message());
  }
  return {};
}

}  // namespace

ProfileLibraryServices& process_profile_library() {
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
    if (entry.is_object()) entry["id"] = "builtin-" + std::to_string(++k);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::size_t> find_profile_index(const Json& entries, std::string_view id) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Json& entry = entries[i];
    if (!entry.is_object()) continue;
    auto it = entry.find("id");
    if (it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == id) return i;
  }
  return std::nullopt;
}

fs::path profile_library_backup(const fs::path& library_file) {
  fs::path path = library_file;
  return path.replace_extension("backup.json");
}

fs::path profile_library_new_copy(const fs::path& library_file) {
  fs::path path = library_file;
  return path.replace_extension("new.json");
}

std::expected<Json, std::string> run_neon_profile_library(const fs::path& library_file,
                                                          const models::LibraryRequest& request,
                                                          ProfileLibraryServices& services) {
  auto held = services.lock.lock();
  if (!held) return fail("Profile library lock");
  auto entries = load_entries(library_file, profile_library_backup(library_file));
  if (!entries) return std::unexpected(entries.error());
  if (request.method != "GET") {
    if (auto applied = apply(*entries, request); !applied) return std::unexpected(applied.error());
    const Json document = {{"profiles", *entries}, {"schema", kProfileLibrarySchema}};
    const std::string bytes = document.dump(2, ' ', false);
    if (bytes.size() > kMaxProfileLibraryBytes) return fail("Profile library too large");
    if (auto published = publish(library_file, bytes, services); !published) return std::unexpected(published.error());
  }
  return Json{{"profiles", std::move(*entries)}};
}

}  // namespace brennholt::neon
