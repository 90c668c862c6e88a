#include "platform/unicode_case.hpp"

#include <gtest/gtest.h>

namespace brennholt::platform {
namespace {

TEST(UnicodeLower, LowersEveryScriptAndReplacesBrokenBytes) {
  struct Case {
    std::string text, lower;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Corel", "c:\\program files\\corel"},
      {"ÄÖÜ ĞRAFİK", "äöü ğrafi\u0307k"},  // the dotted capital I lowers to i and a combining dot
      {"ПРОГРАМИ Ї", "програми ї"},
      {std::string("A\xED\xA0\x80Z"), "a\uFFFD\uFFFD\uFFFDz"},  // an encoded lone surrogate
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.text), c.lower) << c.text;
}

}  // namespace
}  // namespace brennholt::platform
