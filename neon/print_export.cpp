/*
 * Turns a save request into decoded bytes paired with the extension that chose their rule. The
 * name and the encoded length are tested before anything is decoded, so a bad request costs
 * little. The content rule then looks at the extension and the bytes alone, and an STL goes on to
 * the float scan without its header.
 */
#include "neon/print_export.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

#include "exchange/base64.hpp"
#include "records/utf8.hpp"

namespace brennholt::neon {
namespace {

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

constexpr std::string_view kInvalidContent = "Invalid print export content";
// An 80-byte header and a four-byte triangle count; each record after it holds twelve floats and
// two further bytes, 48 + 2 = 50.
constexpr std::size_t kStlHeadBytes = 84;
constexpr std::size_t kStlRecordBytes = 50;

bool name_byte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

std::uint32_t little_endian_u32(const char* at) {
  std::uint32_t value = 0;
  // Goes from the highest byte down: 01 02 00 00 gives 0x0201, or 513. The cast stops bytes from
  // 0x80 up being sign-extended.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
  return value;
}

bool content_meets_rule(std::string_view extension, std::string_view bytes) {
  if (extension == "json") return nlohmann::json::accept(bytes);  // checks without building the document
  if (extension == "svg") return models::is_valid_utf8(bytes) && bytes.find("<svg") != std::string_view::npos;
  if (extension == "png") {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    return bytes.starts_with(kSignature);
  }
  if (extension == "zip") {
    static constexpr std::string_view kLocalHeader("PK\x03\x04", 4), kEndOfDirectory("PK\x05\x06", 4);
    // The end record is 22 bytes long when the archive has no comment, so an archive with a
    // trailing comment is refused. The size test comes first because the subtraction would wrap on
    // shorter input.
    return bytes.size() >= 22 && bytes.starts_with(kLocalHeader) && bytes.substr(bytes.size() - 22, 4) == kEndOfDirectory;
  }
  // stl
  if (bytes.size() < kStlHeadBytes) return false;
  const std::uint32_t count = little_endian_u32(bytes.data() + 80);
  if (count < 1 || count > kMaxStlTriangles) return false;
  // The length must match exactly: two triangles need 84 + 100 = 184 bytes.
  if (bytes.size() != kStlHeadBytes + kStlRecordBytes * std::size_t{count}) return false;
  return !check_binary_stl(std::as_bytes(std::span(bytes.data() + kStlHeadBytes, bytes.size() - kStlHeadBytes)));
}

}  // namespace

bool check_binary_stl(std::span<const std::byte> records) {
  static_assert(std::endian::native == std::endian::little, "STL floats are read in place");
  const std::size_t count = records.size() / kStlRecordBytes;
  // A float is not finite exactly when its eight exponent bits are all set; the records are
  // scanned as words, and one bad bit pattern anywhere is enough.
  bool bad = false;
  for (std::size_t r = 0; r < count; ++r) {
    const std::byte* record = records.data() + r * kStlRecordBytes;
    // Covers the first 48 bytes of the record; the last two are not checked. The copy is needed
    // because a 50-byte stride leaves records unaligned for 32-bit reads.
    std::array<std::uint32_t, 12> words;
    std::memcpy(words.data(), record, sizeof words);
    for (std::uint32_t word : words) bad |= (word & 0x7F800000u) == 0x7F800000u;
  }
  return bad;
}

std::expected<PrintExport, std::string> save_neon_print_export(const models::SaveRequest& request) {
  const std::string& name = request.suggested_name;
  if (name.empty() || name.size() > kMaxExportNameBytes ||
      !std::all_of(name.begin(), name.end(), [](char c) { return name_byte(static_cast<unsigned char>(c)); }))
    return fail("Invalid export name");
  // The last dot counts: "a.b.stl" gives "stl", while "part." gives an empty extension that the
  // type list refuses.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return fail("Export extension missing");
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  static constexpr std::array<std::string_view, 5> kTypes{"json", "stl", "zip", "png", "svg"};
  if (std::find(kTypes.begin(), kTypes.end(), extension) == kTypes.end() ||
      request.content_base64.size() > kMaxExportBase64Chars)
    return fail("Unsupported or oversized print export");
  // 180,000,000 characters can decode to 135,000,000 bytes, so the decoded size needs its own
  // test.
  auto bytes = exchange::decode_base64_strict(request.content_base64);
  if (!bytes) return fail("Invalid export encoding");
  if (bytes->empty() || bytes->size() > kMaxExportBytes) return fail("Print export is empty or too large");
  if (!content_meets_rule(extension, *bytes)) return fail(kInvalidContent);
  return PrintExport{std::move(extension), std::move(*bytes)};
}

platform::SaveDialogRequest print_export_dialog(const PrintExport& file, const std::string& suggested_name) {
  std::string filter_name = file.extension;
  // Valid only for the letters a to z, which every accepted extension consists of.
  std::transform(filter_name.begin(), filter_name.end(), filter_name.begin(),
                 [](char c) { return static_cast<char>(c - 'a' + 'A'); });
  return {std::string(kPrintExportDialogTitle), suggested_name, {{std::move(filter_name), file.extension}}};
}

}  // namespace brennholt::neon
