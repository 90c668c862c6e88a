/*
 * Locates the folder used for exchange with Corel, and creates it, publishes files into it and
 * clears out old ones. The package identity decides the location: a valid application id leads to
 * the package's LocalState, no id to the user's base folder. Looking up and creating both start
 * from that one decision, so they agree on the path. Nothing is cached, so each call asks the
 * identity again. Failures come back as values, except in the cleanup functions, which drop them.
 */
#include "corel/bridge_folder.hpp"

#include <algorithm>
#include <chrono>

#include <sys/stat.h>

#include "platform/regular_file.hpp"
#include "platform/user_folders.hpp"

namespace brennholt::corel {
namespace {

bool is_identity_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

// An empty part is refused explicitly, because all_of is true for an empty range.
bool is_identity_part(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), is_identity_character);
}

// Unlike the identity set, this one has no dot, so a session id cannot contain "..".
bool is_id_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

// Returns nothing when there is no family name or the id is malformed; bridge_base then treats the
// program as unpackaged.
std::optional<std::string> current_app_user_model_id(const platform::PackageIdentity& identity) {
  const std::optional<std::string> family = identity.family_name();
  if (!family) return std::nullopt;
  std::string id = *family + "!Brennholt";
  // The reported id replaces the default only if its part before the '!' equals the family name.
  // For family "Foo_1", "Foo_1!App" is taken, while "Bar_1!App" leaves "Foo_1!Brennholt".
  if (const std::optional<std::string> reported = identity.application_user_model_id();
      reported && reported->substr(0, reported->find('!')) == *family)
    id = *reported;
  // The split is at the first '!'. A second one lands in the right-hand part, where it is not an
  // allowed character, so "a!b!c" yields nothing, as does "a!".
  const std::size_t bang = id.find('!');
  if (bang == std::string::npos || !is_identity_part(std::string_view(id).substr(0, bang)) ||
      !is_identity_part(std::string_view(id).substr(bang + 1)))
    return std::nullopt;
  return id;
}

namespace {

// The folder the bridge lies in, and whether that is a package's own folder: its LocalState
// holds the bridge folder, where otherwise VELMORA in the user's base holds it.
struct BridgeBase {
  fs::path folder;
  bool packaged = false;
};

std::expected<BridgeBase, std::string> bridge_base(const platform::PackageIdentity& identity) {
  if (const std::optional<std::string> id = current_app_user_model_id(identity)) {
    auto local = identity.local_app_data();
    // A packaged program without a local data folder gets an error instead of falling back to the
    // user's base folder.
    if (!local) return std::unexpected(local.error());
    return BridgeBase{*local / "Packages" / id->substr(0, id->find('!')) / "LocalState", true};
  }
  auto base = platform::user_base_folder();
  if (!base) return std::unexpected(base.error());
  return BridgeBase{*base, false};
}

}  // namespace

// Only composes the path; the folder need not exist.
std::expected<fs::path, std::string> corel_bridge_dir(const platform::PackageIdentity& identity) {
  auto base = bridge_base(identity);
  if (!base) return std::unexpected(base.error());
  return base->packaged ? base->folder / "CorelBridge" : base->folder / "VELMORA" / "CorelBridge";
}

std::expected<fs::path, std::string> create_corel_bridge_dir(const platform::PackageIdentity& identity) {
  auto base = bridge_base(identity);
  if (!base) return std::unexpected(base.error());
  // Other local users must not read the selections and transfers, nor place files there.
  auto folder = base->packaged ? platform::create_private_folders(base->folder, {"CorelBridge"})
                               : platform::create_private_folders(base->folder, {"VELMORA", "CorelBridge"});
  if (!folder) return std::unexpected(std::string(kCannotCreateBridgeDir) + folder.error().message());
  return *folder;
}

// Drops foreign characters instead of refusing them: "ab/c.1" becomes "abc1". Callers must go on
// with the returned text, and different inputs can end up as the same id. The length limit applies
// to what is left.
std::expected<std::string, std::string> validate_corel_session_id(std::string_view id) {
  std::string kept;
  std::copy_if(id.begin(), id.end(), std::back_inserter(kept), is_id_character);
  if (kept.empty() || kept.size() > kMaxSessionIdLength) return std::unexpected(std::string(kInvalidSessionId));
  return kept;
}

std::expected<fs::path, PublishError> publish_bridge_file(const fs::path& folder, std::string_view final_name,
                                                          std::string_view text) {
  const fs::path path = folder / std::string(final_name);
  auto written = platform::write_file_atomically(path, text);
  if (!written) {
    // Any stage other than write is reported as publish.
    const auto stage = written.error().stage == platform::AtomicWriteError::Stage::write ? PublishError::Stage::write
                                                                                          : PublishError::Stage::publish;
    return std::unexpected(PublishError{stage, written.error().message});
  }
  return path;
}

bool waiting_file_abandoned(const fs::path& file) {
  struct stat info {};
  // lstat examines a symbolic link itself, not its target. A file that cannot be examined, or is
  // already gone, does not count as abandoned.
  if (::lstat(file.c_str(), &info) != 0) return false;
  const auto modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
  const auto age = std::chrono::system_clock::now() - modified;
  // A modification time in the future, for instance after the clock was set back, does not count
  // as abandoned.
  if (age < std::chrono::system_clock::duration::zero()) return false;
  // The age is cut to whole seconds: with a limit of 60, 59.9 seconds is not enough and 60 is.
  return std::chrono::duration_cast<std::chrono::seconds>(age).count() >= kAbandonedTransferSeconds;
}

void remove_quietly(const fs::path& file) {
  std::error_code ignored;
  // The error_code overload reports failures through its argument instead of throwing.
  fs::remove(file, ignored);
}

void remove_bridge_leftovers(const platform::PackageIdentity& identity) {
  // If the folder cannot be determined, nothing is cleaned up.
  if (auto folder = corel_bridge_dir(identity)) platform::remove_leftover_temporaries(*folder);
}

}  // namespace brennholt::corel
