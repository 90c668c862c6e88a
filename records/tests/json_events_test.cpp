// The quick events of a valid JSON text against nlohmann's sax_parse, event for event (number
// values bit for bit, with their literals), on hand-picked texts, on generated values and when
// the handler stops at any event.
#include "records/detail/json_events.hpp"

#include <bit>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "records/json_text.hpp"

namespace brennholt::models::detail {
namespace {

// Writes every event as a line; answers false at event `stop_at`.
struct Recorder {
  std::vector<std::string> events;
  // Counts from 1. The default is the largest size, which the list doesn't reach, so the handler
  // then runs to the end.
  std::size_t stop_at = static_cast<std::size_t>(-1);

  // Stores the event before answering, so the list includes the event at which the handler
  // stopped.
  bool add(std::string event) {
    events.push_back(std::move(event));
    return events.size() != stop_at;
  }
  bool null() { return add("null"); }
  bool boolean(bool value) { return add(value ? "true" : "false"); }
  bool number_integer(std::int64_t value) { return add("int " + std::to_string(value)); }
  bool number_unsigned(std::uint64_t value) { return add("unsigned " + std::to_string(value)); }
  bool number_float(double value, const std::string& literal) {
    // Compares the bits of the double, which tells -0.0 from 0.0 and shows an error in the last
    // digit that a rounded print would hide.
    return add("float " + std::to_string(std::bit_cast<std::uint64_t>(value)) + " " + literal);
  }
  bool string(std::string& value) { return add("string " + value); }
  bool binary(nlohmann::json::binary_t&) { return add("binary"); }
  // The size is part of the line. The parser can't know the count of a text's members at the
  // opening bracket and passes the largest size, so the quick events must pass the same.
  bool start_object(std::size_t size) { return add("{ " + std::to_string(size)); }
  bool key(std::string& value) { return add("key " + value); }
  bool end_object() { return add("}"); }
  bool start_array(std::size_t size) { return add("[ " + std::to_string(size)); }
  bool end_array() { return add("]"); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return add("error"); }
};

// Runs both event sources with equal recorders, so they stop at the same event and their lists can
// be compared whole.
void expect_same_events(const std::string& text, std::size_t stop_at = static_cast<std::size_t>(-1)) {
  // Both sides are compared on valid texts; a rejected text ends this helper here, before either
  // one runs.
  ASSERT_TRUE(is_json_text(text)) << text;
  Recorder parser{{}, stop_at};
  Recorder quick{{}, stop_at};
  nlohmann::json::sax_parse(text, &parser);
  emit_json_events(text, quick);
  // PrintToString makes control characters and NUL bytes readable in a failure message.
  EXPECT_EQ(quick.events, parser.events) << "text: " << testing::PrintToString(text);
}

TEST(JsonEvents, MatchTheParserOnHandPickedTexts) {
  // The integers sit on both sides of the signed and unsigned 64-bit limits, where the event
  // changes to float. The small values lie around half the least subnormal double, where rounding
  // decides between zero and that double. 9007199254740993 is 2^53 + 1: exact as an integer, but a
  // tie once `.0` makes it a double. The last text needs its explicit length of 12, since a plain
  // literal would end at the NUL.
  const std::vector<std::string> texts = {
      "0", "-0", " 12 ", "-7", "1.5", "-0.0", "1e5", "1E-5", "2.5e+3", "9223372036854775807", "9223372036854775808",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      "123456789012345678901234567890", "0.1", "0.30000000000000004", "2.2250738585072011e-308", "4.9e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-400", "-1e-400", "1.7976931348623157e308",
      "9007199254740993", "9007199254740993.0", "1.00000000000000011102230246251565404236316680908203125",
      "true", "false", "null", "\"\"", "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"\\u0000\\u0041\\u00e9\\u20ac\\uFFFF\"",
      "\"\\ud83d\\ude00 \\uDBFF\\uDFFF\"", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"", "\xef\xbb\xbf{\"a\":1}", "{}",
      "[]", "[[],{},[{}]]", "{\"a\":{\"b\":[1,2.5,\"x\",true,null]},\"a\":-3}", " [ 1 , 2 ] ", "{\"k\\u00e9y\":0}",
      std::string("{\"a\":1}\0tail", 12),
  };
  for (const auto& text : texts) expect_same_events(text);
}

// A random JSON text: numbers of every form, strings with escapes and UTF-8, nesting.
class TextMaker {
 public:
  explicit TextMaker(unsigned seed) : random_(seed) {}

  // Picks scalars from cases 0 to 4 and containers from 5 to 7. From depth 6 on the pick stops at
  // 4, which ends the recursion.
  std::string value(int depth) {
    switch (pick(depth < 6 ? 8 : 5)) {
      case 0:
        return number();
      case 1:
        return string();
      case 2:
        return pick(2) ? "true" : "false";
      case 3:
        return "null";
      case 4:
        return number();
      case 5:
      case 6: {
        std::string out = "[";
        const int count = static_cast<int>(pick(5));
        for (int k = 0; k < count; ++k) out += (k ? "," : "") + space() + value(depth + 1) + space();
        return out + "]";
      }
      default: {
        std::string out = "{";
        const int count = static_cast<int>(pick(5));
        for (int k = 0; k < count; ++k) out += (k ? "," : "") + space() + string() + space() + ":" + space() + value(depth + 1);
        return out + space() + "}";
      }
    }
  }

 private:
  unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
  // Gives no blank in two of three calls, otherwise zero to two copies of one JSON whitespace
  // character.
  std::string space() { return std::string(pick(3) == 0 ? pick(3) : 0, " \t\n\r"[pick(4)]); }

  std::string digits(unsigned count) {
    std::string out;
    for (unsigned k = 0; k < count; ++k) out += static_cast<char>('0' + pick(10));
    return out;
  }

  std::string number() {
    char buffer[64];
    switch (pick(6)) {
      case 0: {  // a double printed with 17 digits: a coordinate of the pages
        // The shifts clear the sign bit, and the mask clears the lowest exponent bit. The exponent
        // can then not be all ones, so infinity and NaN, which JSON can't write, don't occur.
        const double value = std::bit_cast<double>(random_() << 1 >> 1 & 0x7FEFFFFFFFFFFFFFull);
        std::snprintf(buffer, sizeof buffer, "%.17g", pick(2) ? value : -value);
        return buffer;
      }
      case 1: {
        std::uniform_real_distribution<double> any(-5000, 5000);
        // Few digits force an exponent: 4812 with one digit prints as 5e+03. Whole results print
        // without a point and are read as integers.
        std::snprintf(buffer, sizeof buffer, "%.*g", 1 + static_cast<int>(pick(17)), any(random_));
        return buffer;
      }
      case 2:  // integers of any length, some beyond 64 bits
        // The first digit is 1 to 9, because JSON forbids leading zeros; up to 24 more follow.
        return (pick(2) ? "-" : "") + std::string(1, static_cast<char>('1' + pick(9))) + digits(pick(25));
      case 3:
        return "0";
      default: {  // mantissa, fraction and exponent of any length
        std::string out = (pick(2) ? "-" : "") + (pick(3) ? std::string(1, static_cast<char>('1' + pick(9))) + digits(pick(20)) : "0");
        // At least one digit, as JSON allows no bare point.
        if (pick(2)) out += "." + digits(1 + pick(30));
        // Exponents go up to 329, so some numbers overflow a double; the test below skips those
        // texts.
        if (pick(2)) out += std::string(pick(2) ? "e" : "E") + (pick(3) == 0 ? "-" : pick(2) ? "+" : "") + std::to_string(pick(330));
        return out;
      }
    }
  }

  std::string string() {
    // Whole units, so any sequence of them is a valid string: escapes aren't split, and a
    // surrogate pair or a UTF-8 character stays together.
    static const std::vector<std::string> pieces = {"a", "Z", " ", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r",
                                                    "\\t", "\\u00e9", "\\u0000", "\\uD83D\\uDE00", "\\u20AC",
                                                    "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\x7f"};
    std::string out = "\"";
    const unsigned count = pick(8);
    for (unsigned k = 0; k < count; ++k) out += pieces[pick(static_cast<unsigned>(pieces.size()))];
    return out + "\"";
  }

  std::mt19937_64 random_;
};

TEST(JsonEvents, MatchTheParserOnGeneratedTexts) {
  TextMaker maker(2024);
  int checked = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = maker.value(0);
    if (!is_json_text(text)) continue;  // a number that overflows a double
    expect_same_events(text);
    ++checked;
  }
  // Keeps the skip above from hollowing out the test: fewer than 1000 of the 20000 texts may be
  // left out.
  EXPECT_GT(checked, 19000);
}

TEST(JsonEvents, StopWhereTheHandlerStops) {
  const std::string text = R"({"a":[1,-2,3.5,"x",{"b":null}],"c":{"d":[true,false]},"e":[]})";
  // The text has 24 events, from the outer opening brace to its end. Stops 1 to 24 cover every one
  // of them, and 25 to 30 are not reached, so both sides must then run to the end.
  for (std::size_t stop = 1; stop <= 30; ++stop) expect_same_events(text, stop);
}

}  // namespace
}  // namespace brennholt::models::detail
