#pragma once
// `save_svg`: the page's SVG text, written unchanged to the file the user picks in the save
// dialog. The text is neither read nor checked: what the page sends is what the file holds.

#include <expected>
#include <string>
#include <string_view>

#include "exchange/file_save.hpp"
#include "records/run_and_file_records.hpp"

namespace brennholt::exchange {

inline constexpr std::string_view kSvgDialogTitle = "Export Brennholt SVG";
inline constexpr std::string_view kDefaultSvgName = "brennholt_export.svg";

std::expected<SaveResult, std::string> save_svg(const models::SaveSvgRequest& request,
                                                const platform::SaveFile& save);

}  // namespace brennholt::exchange
