/*
 * Parses argument texts for a named command and checks the values that the typed getters return,
 * as well as the exact error sentence for a missing key or for a value of another JSON type.
 */
#include "app/command_args.hpp"

#include <gtest/gtest.h>

namespace brennholt::app {
namespace {

// One text covers the odd cases of reading: a repeated key keeps its last value, an escaped key is
// found under its decoded name, and a nested object comes back as its source text with the spacing
// unchanged.
TEST(CommandArgs, ReadsKeysAndNamesEveryFault) {
  auto args = CommandArgs::parse("ui_language_set",
                                 R"({"language": "en", "n": 5, "f": 3.0, "b": true, "list": ["a", 7],)"
                                 R"( "dup": 1, "dup": "last", "esc\u0061ped": "yes", "nil": null, "obj": {"x": [1]}})");
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(args->text("language"), "en");
  EXPECT_EQ(args->text("dup"), "last");
  EXPECT_EQ(args->text("escaped"), "yes");
  EXPECT_EQ(args->boolean("b"), true);
  EXPECT_EQ(args->raw("obj"), R"({"x": [1]})");

  struct Case {
    std::expected<std::string, std::string> got;
    std::string error;
  };
  const std::string prefix = "invalid args `";
  // Numbers are quoted in the error as they were written: 3.0 stays `3.0` and is called a floating
  // point, while 5 is an integer.
  const Case cases[] = {
      {args->text("missing"),
       "invalid args `missing` for command `ui_language_set`: command ui_language_set missing required key missing"},
      {args->text("n"), "invalid args `n` for command `ui_language_set`: invalid type: integer `5`, expected a string"},
      {args->text("f"),
       "invalid args `f` for command `ui_language_set`: invalid type: floating point `3.0`, expected a string"},
      {args->text("b"),
       "invalid args `b` for command `ui_language_set`: invalid type: boolean `true`, expected a string"},
      {args->text("nil"), "invalid args `nil` for command `ui_language_set`: invalid type: null, expected a string"},
      {args->text("obj"), "invalid args `obj` for command `ui_language_set`: invalid type: map, expected a string"},
      {args->text("list"),
       "invalid args `list` for command `ui_language_set`: invalid type: sequence, expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, std::unexpected(c.error));
  // A list fails on its first element of another type: "a" passes, then 7 is named under the key
  // of the list.
  EXPECT_EQ(args->text_list("list"),
            std::unexpected(std::string(
                "invalid args `list` for command `ui_language_set`: invalid type: integer `7`, expected a string")));
  EXPECT_EQ(args->boolean("language"),
            std::unexpected(std::string(
                "invalid args `language` for command `ui_language_set`: invalid type: string \"en\", expected a boolean")));
}

// Blank space around the object is allowed. Another JSON type, an open brace, a second value after
// the first and an empty text are refused.
TEST(CommandArgs, TheArgumentsMustBeOneObject) {
  EXPECT_TRUE(CommandArgs::parse("x", " {} "));
  EXPECT_FALSE(CommandArgs::parse("x", "[]"));
  EXPECT_FALSE(CommandArgs::parse("x", "{"));
  EXPECT_FALSE(CommandArgs::parse("x", "{} {}"));
  EXPECT_FALSE(CommandArgs::parse("x", ""));
}

}  // namespace
}  // namespace brennholt::app
