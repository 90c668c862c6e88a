#pragma once
// `save_svg`: the page's SVG text, written unchanged to the file the user picks in the save
// dialog. The text is neither read nor checked: what the page sends is what the file holds.

#include <expected>
#include <string>
#include <string_view>

#include "app/models/run_and_file_records.hpp"
#include "platform/save_dialog.hpp"

namespace brennholt::exchange {

inline constexpr std::string_view kSvgDialogTitle = "Export Brennholt SVG";
inline constexpr std::string_view kDefaultSvgName = "brennholt_export.svg";

// The answer of the save commands; a cancelled dialog is {false, ""}, never an error.
struct SaveResult {
  bool saved = false;
  std::string path;
};

std::expected<SaveResult, std::string> save_svg(const models::SaveSvgRequest& request,
                                                const platform::SaveDialog& dialog);

// {"saved":…,"path":…}; bytes of the path that are not UTF-8 become U+FFFD.
std::string save_result_json(const SaveResult& result);

}  // namespace brennholt::exchange
