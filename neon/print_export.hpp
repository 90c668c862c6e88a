#pragma once
// The check every 3-D print export passes before a save dialog opens: a plain file name of
// ours, one of five file types, canonical Base64, a size limit and the type's content rule.
// A malformed file is refused here and never reaches the user's disk.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/save_dialog.hpp"
#include "records/run_and_file_records.hpp"

namespace brennholt::neon {

inline constexpr std::size_t kMaxExportNameBytes = 128;
inline constexpr std::size_t kMaxExportBase64Chars = 180'000'000;
inline constexpr std::size_t kMaxExportBytes = 128'000'000;
inline constexpr std::uint32_t kMaxStlTriangles = 2'000'000;
inline constexpr std::string_view kPrintExportDialogTitle = "Brennholt · 3D print export";

struct PrintExport {
  std::string extension;  // lower case: json, stl, zip, png or svg
  std::string bytes;      // the decoded file
};

std::expected<PrintExport, std::string> save_neon_print_export(const models::SaveRequest& request);

// True when any 50-byte triangle record holds a float (normal or vertex) that is not finite.
bool check_binary_stl(std::span<const std::byte> records);

// The save dialog of an accepted export: one filter, named after the extension in upper case.
platform::SaveDialogRequest print_export_dialog(const PrintExport& file, const std::string& suggested_name);

}  // namespace brennholt::neon
