#pragma once
// The checks a DXF file passes before it is loaded: binary and oversized files, the code-pair
// structure, the end marker, and the inventory of entity types, so that every type the import
// cannot represent is named at once, before anything is converted.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace brennholt::exchange {

inline constexpr std::size_t kMaxDxfFileBytes = 16'000'000;
inline constexpr std::string_view kBinaryDxfSentinel = "AutoCAD Binary DXF";

struct DxfTextSummary {
  bool units_declared = false;  // a $INSUNITS record stands somewhere in the file
};

// Binary and size checks on the raw bytes.
std::expected<void, std::string> check_dxf_bytes(std::string_view bytes);
// The same checks on the first bytes of a file of `size` bytes (at least the sentinel's length
// of them, or the whole file when it is shorter).
std::expected<void, std::string> check_dxf_bytes(std::string_view start, std::size_t size);

// Code pairs, end marker and entity inventory on the text (already UTF-8).
std::expected<DxfTextSummary, std::string> check_dxf_text(std::string_view text);

}  // namespace brennholt::exchange
