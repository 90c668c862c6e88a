/*
 * Holds the hand-written JSON scan to the verdict of the real parser: for a given text,
 * outline_json must succeed exactly when json_parser_message is empty. Fixed edge cases come
 * first, then random edits of a recorded selection. The remaining tests check the byte ranges that
 * the outline reports, the wording of the parser's complaint and the UTF-8 check.
 */
#include "corel/detail/json_outline.hpp"

#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "corel/tests/fake_corel.hpp"

namespace brennholt::corel::detail {
namespace {

bool parser_accepts(std::string_view text) { return json_parser_message(text).empty(); }

TEST(JsonOutline, AcceptsExactlyWhatTheParserAccepts) {
  // Texts holding a NUL byte pass their length, because a plain literal would end at the NUL.
  // Number range counts as well as syntax: 300 nines fit a double and 400 do not, while
  // 0.0000000001e310 is 1e300 and fits despite its exponent.
  const std::string cases[] = {
      "{}", "[]", "0", "-0", "1.5e-3", "1E+2", "\"x\"", "true", "null", " \n\t{\"a\" : [1, {\"b\": null}] }\r\n",
      "\xEF\xBB\xBF{}", "\xEF\xBB{}", " \xEF\xBB\xBF{}", "", " ", "{", "}", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}",
      "01", "1.", ".5", "-", "+1", "1e", "1e+", "0x10", "NaN", "Infinity", "tru", "nul", "[1 2]", "{} {}", "{}x",
      "\"a\nb\"", "\"a\\qb\"", "\"\\u00e9\"", "\"\\uD83D\\uDE00\"", "\"\\uD83D\"", "\"\\uDE00\"", "\"\\uD83Dx\"",
      "\"\\u12G4\"", "\"\\u0000\"", "\"é\"", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"",
      "\"\xF0\x9F\x98\x80\"", "1e308", "1e309", "-1e309", "1e-400", "0.0000000001e310", std::string(400, '9'),
      std::string(300, '9'), "[" + std::string(5000, '[') + std::string(5000, ']') + "]", std::string("\"a\0b\"", 5),
      std::string("{}\0", 3), std::string("{} \0x", 5), std::string("\0", 1), "[\"\x7F\"]", "{\"a\":\"\\/\"}",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(outline_json(text).has_value(), parser_accepts(text)) << text.substr(0, 40);
  }
}

TEST(JsonOutline, AgreesWithTheParserOnMutatedRecords) {
  const std::string seed = testing::fixture("modern_selection.json").substr(0, 1500) + "\"}";
  // The fixed seed gives the same 3000 texts on each run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string alphabet = "{}[],:\"\\ -+.eE0123456789tfnu\xC3\xA9\x80";
  for (int round = 0; round < 3000; ++round) {
    std::string text = seed;
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      // The size is taken again for each edit because an erase or insert changes it; an insert
      // lands before an existing byte, never after the last.
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text.erase(at, 1);
          break;
        case 1:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        default:
          text[at] = alphabet[random() % alphabet.size()];
      }
    }
    ASSERT_EQ(outline_json(text).has_value(), parser_accepts(text)) << text;
  }
}

TEST(JsonOutline, PlacesTheTopValueAndTheMembersOfATopObject) {
  // An escaped key is reported decoded, both top-level "pending" members are kept in text order,
  // and the one inside "o" is not listed.
  const std::string text = " {\"pending\" :false,\"s\\u0065ssion_id\":\"X\", \"o\":{\"pending\":1},\"pending\":[1,2]} ";
  auto outline = outline_json(text);
  ASSERT_TRUE(outline);
  EXPECT_TRUE(outline->is_object);
  // value_end is one past the last byte, so the blanks around the object fall outside the range.
  EXPECT_EQ(text.substr(outline->value_begin, outline->value_end - outline->value_begin), text.substr(1, text.size() - 2));
  std::vector<std::string> seen;
  for (const JsonMember& member : outline->members)
    seen.push_back(member.key + "=" + text.substr(member.value_begin, member.value_end - member.value_begin));
  EXPECT_EQ(seen, (std::vector<std::string>{"pending=false", "session_id=\"X\"", "o={\"pending\":1}", "pending=[1,2]"}));

  auto array = outline_json("[ {\"a\":1} ]");
  ASSERT_TRUE(array);
  EXPECT_FALSE(array->is_object);
  EXPECT_TRUE(array->members.empty());
  EXPECT_TRUE(outline_json("{}")->members.empty());
}

TEST(JsonOutline, NamesTheParsersComplaintAndChecksUtf8) {
  EXPECT_EQ(json_parser_message("{\"a\":}"),
            "parse error at line 1, column 6: syntax error while parsing value - unexpected '}'; expected '[', '{', or a "
            "literal");
  EXPECT_EQ(json_parser_message("{}"), "");
  EXPECT_TRUE(is_utf8("plain é \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_utf8("bad \xC3 byte"));
}

}  // namespace
}  // namespace brennholt::corel::detail
