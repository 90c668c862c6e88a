/*
 * Checks what is tested on a DXF file before its geometry matters: check_dxf_bytes looks at the
 * binary sentinel and the size, check_dxf_text at the code pairs, the EOF marker and the entity
 * types, and detail::as_utf8 replaces ill-formed bytes. Expected errors are compared as whole
 * strings, so a change of wording breaks these tests.
 */
#include "exchange/dxf_text_checks.hpp"

#include <gtest/gtest.h>

#include "exchange/detail/dxf_code_pairs.hpp"
#include "exchange/tests/dxf_text.hpp"

namespace brennholt::exchange {
namespace {

using testing::circle;
using testing::dxf_file;
using testing::pairs;

// Folds the result into one string, so that accepted and refused texts fit in the same table.
std::string outcome(std::string_view text) {
  auto checked = check_dxf_text(text);
  if (!checked) return checked.error();
  return checked->units_declared ? "ok, units declared" : "ok";
}

TEST(DxfTextChecks, BinaryAndSizeComeFirst) {
  std::string binary(std::string(kBinaryDxfSentinel) + "\r\n\x1a");
  EXPECT_EQ(check_dxf_bytes(binary).error(), "Binary DXF is not supported; export ASCII DXF");
  // The resize keeps the sentinel at the front and makes the text too large as well. The binary
  // message must still win over the size limit.
  binary.resize(kMaxDxfFileBytes + 10, 'x');
  EXPECT_EQ(check_dxf_bytes(binary).error(), "Binary DXF is not supported; export ASCII DXF");
  // The limit is inclusive: exactly kMaxDxfFileBytes passes and one byte more is refused. Blanks
  // will do, as this check does not ask for code pairs.
  EXPECT_TRUE(check_dxf_bytes(std::string(kMaxDxfFileBytes, ' ')));
  EXPECT_EQ(check_dxf_bytes(std::string(kMaxDxfFileBytes + 1, ' ')).error(), "DXF file limit: 16 MB");
  EXPECT_TRUE(check_dxf_bytes("AutoCAD"));
}

TEST(DxfTextChecks, PairsEndMarkerAndInventory) {
  const std::string body = circle(5, 5, 5);
  const std::string file = dxf_file(body);
  std::string crlf;
  // The same file with CRLF line ends must give the same outcome, units included.
  for (char c : file) c == '\n' ? crlf += "\r\n" : crlf += c;
  const std::string long_value = pairs({{0, "SECTION"}, {2, "HEADER"}, {9, "$X"}, {1, std::string(100'000, 'a')},
                                        {0, "ENDSEC"}, {0, "EOF"}});
  // Group codes may have leading blanks or a plus sign, but no minus sign, trailing letter or
  // empty line; the largest accepted is 4294967295, or 2^32 - 1. Unsupported types are listed once
  // each and sorted: the two TEXT entities give one name, and ATTDEF is found although no INSERT
  // uses its block.
  const struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {file, "ok, units declared"},
      {dxf_file(body, std::nullopt), "ok"},
      {crlf, "ok, units declared"},
      {file + "\r\n\r\n", "ok, units declared"},          // blank lines after EOF
      {file.substr(0, file.size() - 1), "ok, units declared"},  // the last line needs no terminator
      {long_value, "ok"},
      {"+0\nSECTION\n  2\nENTITIES\n0\nENDSEC\n0\nEOF\n", "ok"},
      {"0\nSECTION\n2\nENTITIES\n0\nENDSEC\n", "DXF is incomplete: EOF marker is missing"},
      {"0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\n", "Incomplete DXF code pair"},
      {"-1\nX\n0\nEOF\n", "Invalid ASCII DXF group code"},
      {"10a\nX\n0\nEOF\n", "Invalid ASCII DXF group code"},
      {"\nX\n0\nEOF\n", "Invalid ASCII DXF group code"},
      {"4294967296\nX\n0\nEOF\n", "Invalid ASCII DXF group code"},
      {"4294967295\nX\n0\nEOF\n", "ok"},
      // A byte-order mark is skipped before the first line only.
      {"\xEF\xBB\xBF" + file, "ok, units declared"},
      {"0\nSECTION\n\xEF\xBB\xBF" "2\nENTITIES\n0\nENDSEC\n0\nEOF\n", "Invalid ASCII DXF group code"},
      {dxf_file(body + pairs({{0, "TEXT"}, {1, "A"}, {0, "MTEXT"}, {1, "B"}, {0, "TEXT"}}), 4,
                testing::block("UNUSED", pairs({{0, "ATTDEF"}, {2, "TAG"}}))),
       "Unsupported entity types: ATTDEF, MTEXT, TEXT. Convert text to curves / remove annotations explicitly."},
      // Only the BLOCKS and ENTITIES sections hold entities; names are case-sensitive.
      {pairs({{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"},
              {0, "line"}, {0, "ENDSEC"}, {0, "EOF"}}),
       "Unsupported entity types: line. Convert text to curves / remove annotations explicitly."},
      // A name quoted from the file is cut to 80 characters.
      {dxf_file(body + pairs({{0, std::string(100, 'Q')}})),
       "Unsupported entity types: " + std::string(80, 'Q') + "\u2026. Convert text to curves / remove annotations explicitly."},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text.substr(0, 200);
}

TEST(DxfTextChecks, InvalidUtf8BecomesReplacementCharacters) {
  std::string storage;
  EXPECT_EQ(detail::as_utf8("abc\xC3\xA9", storage), "abc\xC3\xA9");
  // Valid input leaves the storage untouched; it is filled when something has to be replaced.
  EXPECT_TRUE(storage.empty());
  // One U+FFFD per maximal ill-formed subpart: a truncated three-byte sequence is one.
  EXPECT_EQ(detail::as_utf8("a\xE2\x82z\xFF", storage), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
  // ED may only be followed by 80 to 9F, so A0 does not continue it. Each of the three bytes is
  // ill-formed by itself and gets its own U+FFFD, unlike E2 82 above, which is a valid start and
  // gets one.
  EXPECT_EQ(detail::as_utf8("\xED\xA0\x80", storage), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace brennholt::exchange
