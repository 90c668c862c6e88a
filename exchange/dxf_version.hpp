#pragma once
// DXF versions: the names the import reports for a drawing's $ACADVER code, and the codes the
// export writes.

#include <optional>
#include <string>
#include <string_view>

namespace brennholt::exchange {

// "AC1015" → "R2000". A drawing without $ACADVER is read as R12 (the header-less form of
// DXF); a code newer than the table gives the newest name at or below it.
std::string dxf_version_name(std::string_view acadver);

// "R13", "R2000", "R2018" → "AC1012", "AC1015", "AC1032"; other texts (exact) → none.
std::optional<std::string_view> dxf_export_acadver(std::string_view version);

}  // namespace brennholt::exchange
