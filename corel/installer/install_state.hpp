#pragma once
// The result of installing into one target: a four-bit value that crosses the elevation
// boundary, and its state word.

#include <cstdint>
#include <string_view>
#include <system_error>

namespace brennholt::corel {

enum class InstallState : std::uint8_t {
  installed = 0,
  not_found = 1,
  running = 2,
  unsafe = 3,
  write_failed = 4,
  files_busy = 5,
  rollback_failed = 6,
  installed_backup = 7,
  gms_failed = 8,
};

std::string_view state_word(InstallState state);

// A file-system error: files_busy when a file is in use or locked (the installations'
// host's sharing violation, lock violation and pending deletion), write_failed otherwise.
InstallState state_of_error(std::error_code error);

}  // namespace brennholt::corel
