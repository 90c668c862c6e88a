/*
 * Turns an install state into the word reported for it, and a file-system error into one of two
 * failure states.
 */
#include "corel/installer/install_state.hpp"

#include <array>
#include <cerrno>

namespace brennholt::corel {

std::string_view state_word(InstallState state) {
  // Indexed by the enumerator's number, so the words must stay in enum order and a new state needs
  // its word at the same position.
  static constexpr std::array<std::string_view, 9> kWords{"installed",       "not_found",        "running",
                                                          "unsafe",          "write_failed",     "files_busy",
                                                          "rollback_failed", "installed_backup", "gms_failed"};
  return kWords[static_cast<std::size_t>(state)];
}

InstallState state_of_error(std::error_code error) {
  const int value = error.value();
  // The number is compared with errno constants, which holds only in these two categories; from
  // another category the result is write_failed.
  const bool busy = error.category() == std::generic_category() || error.category() == std::system_category();
  return busy && (value == EBUSY || value == ETXTBSY || value == EWOULDBLOCK) ? InstallState::files_busy
                                                                            : InstallState::write_failed;
}

}  // namespace brennholt::corel
