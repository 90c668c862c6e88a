// The JSON text check against nlohmann::json::accept, the parser it stands in for: a table of
// the edge cases of the grammar, then many random edits of valid texts.
#include "records/json_text.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brennholt::models {
namespace {

using namespace std::string_literals;

// EXPECT lets the table run on after a mismatch, and PrintToString escapes control bytes, so a NUL
// or a broken sequence can be read in the report.
void expect_same_as_parser(const std::string& text) {
  EXPECT_EQ(is_json_text(text), nlohmann::json::accept(text)) << "text: " << testing::PrintToString(text);
}

TEST(JsonText, DecidesEveryEdgeCaseAsTheParser) {
  // Numbers are judged by value as well as grammar: 1.7976931348623157e308 is the largest finite
  // double, while the next entry and 309 nines overflow, which the parser refuses; 1e-999 merely
  // underflows. The s suffix keeps bytes after a NUL, so {}\0garbage is ten bytes long.
  const std::vector<std::string> cases = {
      "", " ", "{}", " {} ", "[]", "[ ]", "{ }", "0", "-0", "-", "01", "1.", ".5", "1.5", "1e5", "1E+5", "1e-5", "1e",
      "1e+", "-01", "-1.0e-0", "2.", "1ee5", "1.e5", "+1", "0x10", "1e999", "-1e999", "1e-999", "1.7976931348623157e308",
      "1.7976931348623159e308", std::string(309, '9'), std::string(300, '9'), "-" + std::string(320, '1'),
      std::string(320, '1') + ".5", "18446744073709551616", "-9223372036854775809", "true", "false", "null", "tru",
      "nul", "truex", "true false", "[1,]", "[,1]", "[1 2]", "{\"a\":1,}", "{\"a\" 1}", "{\"a\":}", "{1:2}", "{\"a\":1",
      "[[[[[]]]]]", "[[[[[]]]]", "]", "}", "{\"a\":[1,{\"b\":null}],\"c\":\"d\"}", "\"\"", "\"abc", "\"a\\\"b\"",
      "\"\\/\\b\\f\\n\\r\\t\\\\\"", "\"\\x\"", "\"\\u00e9\"", "\"\\u00G9\"", "\"\\u12\"", "\"\\ud83d\\ude00\"",
      "\"\\ud83d\"", "\"\\ud83dx\"", "\"\\ud83d\\u0041\"", "\"\\ude00\"", "\"\\uDBFF\\uDFFF\"", "\"\x7f\"", "\"\x1f\"",
      "\"\t\"", "\"\xc3\xa9\"", "\"\xc3\"", "\"\xc0\xaf\"", "\"\xc1\xbf\"", "\"\xe0\x80\xaf\"", "\"\xe0\xa0\x80\"",
      "\"\xed\xa0\x80\"", "\"\xed\x9f\xbf\"", "\"\xf0\x8f\xbf\xbf\"", "\"\xf0\x90\x80\x80\"", "\"\xf4\x8f\xbf\xbf\"",
      "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\xff\"", "\"\x80\"", "\xef\xbb\xbf{}", "\xef\xbb{}", "\xef",
      " \xef\xbb\xbf{}", "\xef\xbb\xbf", "{}\0garbage"s, "{\"a\":1}\0"s, "[1,\0]"s, "\0"s, "\"a\0b\"", "[1\0]"s,
      "{}\v", "\f{}", "{}\r\n", "[1e5e]", "[-]", "[--1]", "[1.5.5]", "nan", "Infinity", "[true,false,null]",
  };
  for (const auto& text : cases) expect_same_as_parser(text);
}

TEST(JsonText, DecidesRandomEditsOfValidTextsAsTheParser) {
  const std::vector<std::string> seeds = {
      R"({"jobId":"frame-rails-1-a","request":{"mode":"choose","items":[{"polys":[[{"x":1.25,"y":-3e-7},{"x":10,"y":0}]]}]}})",
      R"([{"a":"\u00e9\ud83d\ude00 é"},[true,false,null],-0.5E+3,"\\\"",{}])",
  };
  // Besides punctuation, digits and letters of the literals, this holds pieces of UTF-8 sequences,
  // so an edit can break or complete a multibyte character.
  const std::string alphabet = "{}[]:,\" \t\n\\-+.eE0123456789tfnaul/u\x7f\xc3\xa9\xed\xa0\xf0\x9f\xef\xbb\xbf"s + '\0';
  // The fixed seed gives the same edits on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 200000; ++round) {
    // A fresh copy per round keeps edits from piling up; even rounds take the first seed, odd
    // rounds the second.
    std::string text = seeds[round % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      // The extra position lets an insert append at the end. Erase and overwrite skip it, since
      // storing a nonzero character at text[size()] is undefined.
      const std::size_t at = random() % (text.size() + 1);
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = c;
      }
    }
    // ASSERT stops at the first mismatch instead of flooding the log over 200000 rounds.
    ASSERT_EQ(is_json_text(text), nlohmann::json::accept(text)) << "text: " << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace brennholt::models
