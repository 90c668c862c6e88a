/*
 * Checks the two helpers for engine output: a tail that keeps the last bytes appended to it, and
 * the decoding of bytes that may not be valid UTF-8.
 */
#include "engines/engine_output.hpp"

#include <gtest/gtest.h>

namespace brennholt::engines {
namespace {

// With a limit of 7, "abcd", "efgh" and "ij" make ten bytes, of which the last seven, "defghij",
// remain. Single appends longer than the limit are cut the same way.
TEST(OutputTail, KeepsTheLastBytesWhateverTheSizeOfTheAppends) {
  struct Case {
    std::vector<std::string> appends;
    std::string kept;
  };
  const Case cases[] = {
      {{"abc", "de"}, "abcde"},
      {{"abcdefgh"}, "bcdefgh"},
      {{"abcd", "efgh", "ij"}, "defghij"},
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"}, "jklmnop"},
      {{"0123456789012345678901234567890"}, "4567890"},
  };
  for (const Case& c : cases) {
    OutputTail tail(7);
    for (const auto& append : c.appends) tail.append(append);
    EXPECT_EQ(tail.bytes(), c.kept);
  }
}

// A sequence cut short gives one replacement character for all its bytes: E2 82 becomes one. Bytes
// that cannot begin a valid sequence are replaced singly, so the surrogate ED A0 80 gives three
// and F4 90 80 80, beyond U+10FFFF, gives four.
TEST(Utf8Text, InvalidSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::string text;
    bool valid;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain", true},
      {"\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\x9F\xD1\x80\xD0\xB8", true},  // Ukrainian letters
      {"a\xFF"
       "b",
       "a" + r + "b", false},
      {"\xE2\x82", r, false},              // cut sequence
      {"\xC0\xAF", r + r, false},          // overlong
      {"\xED\xA0\x80", r + r + r, false},  // surrogate
      {"\xF0\x9F\x98\x80 \xF4\x90\x80\x80", "\xF0\x9F\x98\x80 " + r + r + r + r, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

}  // namespace
}  // namespace brennholt::engines
