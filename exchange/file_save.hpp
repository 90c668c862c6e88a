#pragma once
// Saving an export: the call's saving road (the native save dialog and an atomic write in the
// window, a browser download without one) with each command's own error prefixes. `save_svg`
// and `save_dxf` share it.

#include <expected>
#include <string>
#include <string_view>

#include "platform/file_saver.hpp"

namespace brennholt::exchange {

// The answer of the save commands; a cancelled dialog is {false, ""}, never an error.
using SaveResult = platform::SavedFile;

struct SaveTarget {
  platform::SaveDialogRequest dialog;
  std::string_view resolve_failure;  // before the saving road's error when no place was chosen
  std::string_view write_failure;    // before the system's error text when writing failed
};

std::expected<SaveResult, std::string> save_export(std::string_view bytes, const SaveTarget& target,
                                                   const platform::SaveFile& save);

// {"saved":…,"path":…}; bytes of the path that are not UTF-8 become U+FFFD.
std::string save_result_json(const SaveResult& result);

}  // namespace brennholt::exchange
