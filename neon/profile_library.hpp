#pragma once
// The neon section profile library: nine read-only built-in profiles (the seed) and the
// user's own, kept in one per-user file with the previous version beside it as a backup.
// Every request reads the files afresh under one process-wide lock, applies one operation
// (GET, POST, PUT, DELETE), and publishes a changed list through a new file and two renames.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/poisonable_mutex.hpp"
#include "records/run_and_file_records.hpp"

namespace brennholt::neon {

inline constexpr std::string_view kProfileLibraryFile = "neon_print_profiles.json";
inline constexpr std::string_view kProfileLibrarySchema = "brennholt-neon-profiles-1";
inline constexpr std::size_t kMaxProfileLibraryBytes = 8'000'000;
inline constexpr std::size_t kMaxProfileLibraryEntries = 1000;

// What a request uses besides the files: the lock that makes each request one step, and the
// rename of the publish sequence (a seam for tests that make it fail).
struct ProfileLibraryServices {
  platform::PoisonableMutex& lock;
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
};

// The process-wide lock and the system's rename.
ProfileLibraryServices& process_profile_library();

// {"profiles": [...]} after the operation, or the error text to answer.
std::expected<nlohmann::json, std::string> run_neon_profile_library(const std::filesystem::path& library_file,
                                                                    const models::LibraryRequest& request,
                                                                    ProfileLibraryServices& services = process_profile_library());

// The seed's profiles in seed order, the k-th with id "builtin-k".
nlohmann::json assign_builtin_profile_ids(const nlohmann::json& seed_profiles);

// The first entry whose `id` is a string equal to `id`.
std::optional<std::size_t> find_profile_index(const nlohmann::json& entries, std::string_view id);

// The companions of the library file: "<stem>.backup.json" and "<stem>.new.json".
std::filesystem::path profile_library_backup(const std::filesystem::path& library_file);
std::filesystem::path profile_library_new_copy(const std::filesystem::path& library_file);

// Removes the new copy that a publish killed between writing and renaming it left behind:
// nothing reads it, and a killed save of a large library would otherwise keep a copy of it
// across starts. A folder in its place is left alone. Called at the program's start.
void remove_profile_library_leftover(const std::filesystem::path& library_file,
                                     ProfileLibraryServices& services = process_profile_library());

}  // namespace brennholt::neon
