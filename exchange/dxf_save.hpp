#pragma once
// The file of `save_dxf`: the converted DXF bytes written where the user picks in the save
// dialog, proposed under the page's name exactly as it came.

#include <expected>
#include <string>
#include <string_view>

#include "exchange/file_save.hpp"

namespace brennholt::exchange {

inline constexpr std::string_view kDxfDialogTitle = "Export Brennholt DXF";

std::expected<SaveResult, std::string> save_dxf_file(std::string_view dxf, const std::string& suggested_name,
                                                     const platform::SaveFile& save);

}  // namespace brennholt::exchange
