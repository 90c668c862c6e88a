#pragma once
// Reading and writing the program's files in folders that other local programs can write too
// (the per-user folder, the CorelDRAW bridge folder, folders the user chose for a save):
//  - only regular files are read: a symbolic link in a file's place is not followed, and a
//    pipe, device or folder is refused at once (the open never waits, the type is checked on
//    the open descriptor);
//  - no file is written through a link: new files are created exclusively without following
//    links, and a link found in the place of a file we replace is replaced, never opened;
//  - a file is published whole or not at all, through a temporary file beside it that is
//    flushed and renamed over the final name. Temporaries carry a fixed prefix and the
//    writer's process id, so the program finds its own: every failure it sees removes the
//    temporary, a later save of the same name removes those of writers that died, and
//    `remove_leftover_temporaries` clears a whole folder.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace brennholt::platform {

// ".brennholt-tmp-<process id>-<six random characters>-<final name>"
inline constexpr std::string_view kTemporaryPrefix = ".brennholt-tmp-";
inline constexpr std::size_t kNoSizeLimit = std::numeric_limits<std::size_t>::max();

struct FileReadError {
  enum class Kind {
    missing,      // nothing of that name
    not_regular,  // a link, folder, pipe, device or socket
    too_large,    // larger than the caller's limit; not read further
    system,       // any other failure
  } kind;
  std::string message;  // the system's text, or "not a regular file (a symbolic link)" and the like
};

// Whether anything stands at `path`, a symbolic link (even a dangling one) included.
bool entry_exists(const std::filesystem::path& path);

// The whole content of the regular file at `path`; more than `max_bytes` is too large.
std::expected<std::string, FileReadError> read_regular_file(const std::filesystem::path& path,
                                                            std::size_t max_bytes = kNoSizeLimit);

// The same for the entry `name` of the open folder `folder`. `spare_capacity` bytes more fit
// into the text without moving it.
std::expected<std::string, FileReadError> read_regular_file_at(int folder, const char* name,
                                                               std::size_t max_bytes = kNoSizeLimit,
                                                               std::size_t spare_capacity = 0);

struct AtomicWriteError {
  enum class Stage { write, publish } stage;
  std::string message;  // the system's text
};

// Publishes `bytes` as `path` through a temporary beside it. Whatever stands at `path` (a link
// included) is replaced by the new file, which keeps the permission bits of a regular file it
// replaces but always gives its owner read and write (mode | 0600); a folder there fails the
// publish stage.
std::expected<void, AtomicWriteError> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Creates `path` with `bytes`, flushed to disk; fails when anything stands there already.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Creates `path` afresh: a file, link or pipe standing there is removed first (never opened),
// a folder there is refused. When `mode_of` names a regular file, the new file takes its mode
// as a file replacing it would (for a copy that will be renamed over it).
std::expected<void, std::string> write_fresh_file(const std::filesystem::path& path, std::string_view bytes,
                                                  const std::filesystem::path& mode_of = {});

// Removes the temporaries in `folder` that writers left when they died between writing and
// renaming: regular files with the prefix whose process is gone or is this one (call it before
// this process writes there). Answers how many it removed.
std::size_t remove_leftover_temporaries(const std::filesystem::path& folder);

// For tests that kill a save mid-way: called with the temporary's path once it is written and
// flushed, just before the rename. Empty for none.
void set_before_publish_hook(std::function<void(const std::filesystem::path& temporary)> hook);

}  // namespace brennholt::platform
