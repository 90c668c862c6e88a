/*
 * Builds small print exports in memory, sends them base64-encoded through save_neon_print_export,
 * and compares the answer with the expected bytes, extension or error text. The helpers stl and
 * zip make minimal containers, which the cases then damage in one place so that a single rule
 * accounts for the refusal. The last test calls check_binary_stl directly on bare records, without
 * the header that stl adds.
 */
#include "neon/print_export.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "exchange/base64.hpp"

namespace brennholt::neon {
namespace {

// A binary STL of `count` triangles with the count field `declared`.
std::string stl(std::uint32_t count, std::uint32_t declared) {
  // The layout is an 80-byte header, a 4-byte count and 50 bytes per triangle, so stl(2, 2) has 84
  // + 100 = 184 bytes.
  std::string bytes(84 + 50 * std::size_t{count}, '\0');
  // Kept apart from count so that a case can misstate the size: stl(2, 3) holds 184 bytes where
  // its field promises 234.
  std::memcpy(bytes.data() + 80, &declared, 4);
  for (std::uint32_t t = 0; t < count; ++t) {
    // The normal (0, 0, 1), then the corners (0, 0, 0), (1, 0, 0) and (0, 1, 0). These 12 floats
    // fill 48 bytes; the last two bytes of the record stay zero.
    float values[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(bytes.data() + 84 + 50 * t, values, sizeof values);
  }
  return bytes;
}

// A local file signature padded to 30 bytes, then an end record of 22 bytes whose fields are zero.
// With comment set, four bytes follow although the record's comment length still says 0, so the
// lengths no longer add up.
std::string zip(bool comment) {
  std::string bytes("PK\x03\x04", 4);
  bytes += std::string(26, '\0');
  bytes += std::string("PK\x05\x06", 4) + std::string(18, '\0');
  if (comment) bytes += "note";
  return bytes;
}

std::expected<PrintExport, std::string> check(std::string name, std::string_view bytes) {
  return save_neon_print_export({std::move(name), exchange::encode_base64(bytes)});
}

TEST(PrintExport, AcceptsEachTypeByItsLowerCaseExtension) {
  const struct Case {
    std::string name, bytes, extension;
  } cases[] = {
      {"Housing.STL", stl(2, 2), "stl"},
      {"plates.stl", stl(1, 1), "stl"},
      {"parts.zip", zip(false), "zip"},
      {"preview.png", std::string("\x89PNG\r\n\x1a\n", 8), "png"},
      {"base-mm.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\">Ж</svg>", "svg"},
      {"neon-print-project.json", " {\"a\": [1, 2]}\n", "json"},
      {"a.b.Json", "3", "json"},
  };
  for (const Case& c : cases) {
    auto checked = check(c.name, c.bytes);
    ASSERT_TRUE(checked) << c.name << ": " << checked.error();
    EXPECT_EQ(checked->extension, c.extension);
    EXPECT_EQ(checked->bytes, c.bytes);
  }
  // The dialog keeps the capitals of the name it is given, while the filter uses the lower-case
  // extension that the check returned.
  const auto dialog = print_export_dialog(*check("Housing.STL", stl(1, 1)), "Housing.STL");
  EXPECT_EQ(dialog.title, "Brennholt · 3D print export");
  EXPECT_EQ(dialog.suggested_name, "Housing.STL");
  ASSERT_EQ(dialog.filters.size(), 1u);
  EXPECT_EQ(dialog.filters[0].name, "STL");
  EXPECT_EQ(dialog.filters[0].extension, "stl");
}

TEST(PrintExport, RefusesInTheOrderOfItsChecks) {
  std::string nan_stl = stl(3, 3);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Skips the header, the first record and four floats, which lands on the y of the first corner
  // in the second of three records. Checking the first record alone would miss it.
  std::memcpy(nan_stl.data() + 84 + 50 + 16, &nan, 4);
  std::string inf_normal = stl(1, 1);
  std::memcpy(inf_normal.data() + 84, &inf, 4);
  std::string attribute_only = stl(1, 1);  // the attribute bytes are never looked at
  attribute_only[84 + 48] = '\xff', attribute_only[84 + 49] = '\x7f';
  ASSERT_TRUE(check("a.stl", attribute_only));
  // 125 + 4 = 129 bytes, one more than the longest name accepted below.
  const std::string long_name = std::string(125, 'a') + ".stl";

  // The rows follow the checks: name, extension, encoding, size, content. QQ== decodes to the
  // single byte A, which is no STL, so the early rows also show that the name is judged before the
  // content. QR== is refused because the low four bits of R (17, binary 010001) fall outside the
  // one decoded byte and are not zero.
  const struct Case {
    std::string name, base64, expected;
  } cases[] = {
      {"", "QQ==", "Invalid export name"},
      {"my file.stl", "QQ==", "Invalid export name"},
      {"файл.stl", "QQ==", "Invalid export name"},
      {"a/b.stl", "QQ==", "Invalid export name"},
      {long_name, "QQ==", "Invalid export name"},
      {"housing", "QQ==", "Export extension missing"},
      {"a.", "QQ==", "Unsupported or oversized print export"},
      {"a.obj", "QQ==", "Unsupported or oversized print export"},
      {"a.stl", "QQ=", "Invalid export encoding"},
      {"a.stl", "QQ", "Invalid export encoding"},
      {"a.stl", "QR==", "Invalid export encoding"},
      {"a.stl", "QQ==\n", "Invalid export encoding"},
      {"a.stl", "Q Q==", "Invalid export encoding"},
      {"a.stl", "", "Print export is empty or too large"},
      {"a.stl", exchange::encode_base64(stl(0, 0)), "Invalid print export content"},
      {"a.stl", exchange::encode_base64(stl(2, 3)), "Invalid print export content"},
      {"a.stl", exchange::encode_base64(stl(2, 2) + "x"), "Invalid print export content"},
      {"a.stl", exchange::encode_base64(nan_stl), "Invalid print export content"},
      {"a.stl", exchange::encode_base64(inf_normal), "Invalid print export content"},
      {"a.stl", exchange::encode_base64("solid x\nendsolid x\n"), "Invalid print export content"},
      {"a.zip", exchange::encode_base64(zip(true)), "Invalid print export content"},
      {"a.zip", exchange::encode_base64(std::string("PK\x05\x06", 4) + std::string(18, '\0')), "Invalid print export content"},
      {"a.png", exchange::encode_base64("\x89PNG\r\n\x1a"), "Invalid print export content"},
      {"a.svg", exchange::encode_base64("<SVG xmlns=\"http://www.w3.org/2000/svg\"></SVG>"), "Invalid print export content"},
      {"a.svg", exchange::encode_base64("<svg>\xC3\x28</svg>"), "Invalid print export content"},
      {"a.json", exchange::encode_base64("{\"a\": 1} x"), "Invalid print export content"},
      {"a.json", exchange::encode_base64("{\"a\": 1}{}"), "Invalid print export content"},
  };
  ASSERT_EQ(std::string(128 - 4, 'a').size() + 4, 128u);
  EXPECT_TRUE(check(std::string(124, 'a') + ".stl", stl(1, 1))) << "128 bytes are accepted";
  for (const Case& c : cases) EXPECT_EQ(save_neon_print_export({c.name, c.base64}).error(), c.expected) << c.name;
}

TEST(PrintExport, ChecksEveryFloatOfEveryRecord) {
  std::string records(50 * 4, '\0');
  // A true result is a refusal here, so records of zeros pass.
  EXPECT_FALSE(check_binary_stl(std::as_bytes(std::span(records.data(), records.size()))));
  // 3e38 is still below the largest finite float, about 3.4e38, so it must pass; only the infinity
  // is refused.
  const float big = 3e38f, negative_inf = -std::numeric_limits<float>::infinity();
  for (std::size_t record = 0; record < 4; ++record)
    for (std::size_t slot = 0; slot < 12; ++slot) {
      std::string bad = records;
      // Record 3, slot 11 starts at 150 + 44 = 194, so the sweep ends just before the last two
      // attribute bytes of the 200. Odd records start at offsets not divisible by 4; copying bytes
      // avoids a misaligned float access.
      std::memcpy(bad.data() + record * 50 + slot * 4, &big, 4);
      EXPECT_FALSE(check_binary_stl(std::as_bytes(std::span(bad.data(), bad.size()))));
      std::memcpy(bad.data() + record * 50 + slot * 4, &negative_inf, 4);
      EXPECT_TRUE(check_binary_stl(std::as_bytes(std::span(bad.data(), bad.size())))) << record << " " << slot;
    }
}

}  // namespace
}  // namespace brennholt::neon
