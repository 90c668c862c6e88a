/*
 * Feeds attribute text to the SVG parsers for transforms, numbers, lengths, lists, colours and
 * path data. Tables pair each text with its expected value or error. Positions in error messages
 * count characters from 1, and several expectations depend on that. Path data is read one command
 * at a time from a reader that keeps its place, while the other parsers take the whole text in one
 * call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "exchange/svg_color.hpp"
#include "exchange/svg_path_data.hpp"
#include "exchange/svg_transform.hpp"
#include "exchange/svg_values.hpp"

namespace brennholt::exchange {
namespace {

TEST(SvgAttributes, Transforms) {
  const double r = std::sqrt(0.5);
  // The six values are a to f, with x' = a x + c y + e and y' = b x + d y + f. In a list the
  // rightmost transform acts on a point first, so scale(2) in front of translate(10 -5) doubles
  // the shift to (20, -10). For rotate(90 10 0) the origin is moved to (-10, 0), turned to (0,
  // -10) and moved back to (10, -10).
  const struct Case {
    std::string_view text;
    Affine2D expected;
  } cases[] = {
      {"", {}},
      {"  ", {}},
      {"translate(10)", {1, 0, 0, 1, 10, 0}},
      {"translate(10,-5) scale(2)", {2, 0, 0, 2, 10, -5}},
      {"scale(2) translate(10 -5)", {2, 0, 0, 2, 20, -10}},
      {"scale(1, 0.99)", {1, 0, 0, 0.99, 0, 0}},
      {"matrix(1 2 3 4 5 6)", {1, 2, 3, 4, 5, 6}},
      {"rotate(45)", {r, r, -r, r, 0, 0}},
      {"rotate(90 10 0)", {0, 1, -1, 0, 10, -10}},
      {"skewX(45)", {1, 0, 1, 1, 0, 0}},
      {"translate(1e1, .5E1),scale(+2)", {2, 0, 0, 2, 10, 5}},
  };
  for (const Case& c : cases) {
    auto t = parse_svg_transform(c.text);
    ASSERT_TRUE(t) << c.text << ": " << t.error();
    for (auto [got, want] : {std::pair{t->a, c.expected.a}, {t->b, c.expected.b}, {t->c, c.expected.c},
                             {t->d, c.expected.d}, {t->e, c.expected.e}, {t->f, c.expected.f}})
      EXPECT_NEAR(got, want, 1e-12) << c.text;
  }
  // Argument counts are strict: rotate takes one or three numbers, so two are refused, and matrix
  // needs all six.
  for (std::string_view bad : {"scale(", "scale()", "rotate(1 2)", "shear(1)", "translate(1 x)", "matrix(1 2 3 4 5)"})
    EXPECT_FALSE(parse_svg_transform(bad)) << bad;
  EXPECT_EQ(parse_svg_transform("wobble(1)").error(), "unknown transform \"wobble\"");
}

TEST(SvgAttributes, NumbersLengthsAndLists) {
  EXPECT_EQ(parse_svg_number(" -1.5e2 "), -150);
  EXPECT_EQ(parse_svg_number(".5"), 0.5);
  // The whole text must be a number apart from blanks around it, so a trailing unit is an error
  // here and needs the length parser.
  EXPECT_FALSE(parse_svg_number("5px"));
  EXPECT_FALSE(parse_svg_number(""));
  // In "1em" the e belongs to the unit, while in "3e1pt" it starts an exponent. Blanks are allowed
  // around a length but not between number and unit, as the refused "100 mm" shows.
  const struct Case {
    std::string_view text;
    double value;
    std::string unit;
  } lengths[] = {{"100mm", 100, "mm"}, {"100", 100, ""}, {" 2.5in ", 2.5, "in"}, {"100%", 100, "%"},
                 {"1em", 1, "em"},     {"3e1pt", 30, "pt"}};
  for (const Case& c : lengths) {
    auto length = parse_svg_length(c.text);
    ASSERT_TRUE(length) << c.text;
    EXPECT_EQ(length->value, c.value) << c.text;
    EXPECT_EQ(length->unit, c.unit) << c.text;
  }
  for (std::string_view bad : {"mm", "100 mm", "100furlong", "1..2"}) EXPECT_FALSE(parse_svg_length(bad)) << bad;
  // The length text an error quotes is cut to 80 characters.
  EXPECT_EQ(parse_svg_length("1" + std::string(100'000, 'z')).error(),
            "Invalid SVG length \"1" + std::string(79, 'z') + "\u2026\": unexpected text at character 2");
  EXPECT_EQ(parse_svg_number_list("0 0, 210,297  1e2").value(), (std::vector<double>{0, 0, 210, 297, 100}));
  // Separators are optional where a new number is evident: a minus sign or a second decimal point
  // ends the number before it.
  EXPECT_EQ(parse_svg_number_list("1-2.5.5").value(), (std::vector<double>{1, -2.5, 0.5}));
  EXPECT_EQ(parse_svg_number_list("0 0 x 1").error(), "Invalid SVG number list: expected a number at character 5");
  EXPECT_EQ(format_svg_numbers("M{} {}h{}Z", {1.5, -0.1, 1e21}), "M1.5 -0.1h1e+21Z");
}

TEST(SvgAttributes, Colours) {
  // Out-of-range channels are clamped, so 300 becomes 255 and -5 becomes 0, and 50% is 127.5,
  // rounded to 128. Alpha is dropped. No value comes back both for malformed text and for valid
  // paint that names no fixed colour, such as none or url(#g), so the caller cannot tell these
  // apart.
  const struct Case {
    std::string_view text;
    std::optional<Rgb> rgb;
  } cases[] = {
      {"red", Rgb{255, 0, 0}},          {"  Blue ", Rgb{0, 0, 255}},         {"#f00", Rgb{255, 0, 0}},
      {"#0A0b0C", Rgb{10, 11, 12}},     {"rgb(250, 10, 10)", Rgb{250, 10, 10}}, {"rgb(100%,50%,0%)", Rgb{255, 128, 0}},
      {"rgba(1,2,3,0.5)", Rgb{1, 2, 3}}, {"RGB(300,-5,0)", Rgb{255, 0, 0}},   {"darkslategrey", Rgb{47, 79, 79}},
      {"none", std::nullopt},           {"currentColor", std::nullopt},      {"url(#g)", std::nullopt},
      {"#12345", std::nullopt},         {"red !important", std::nullopt},    {"rgb(1,2)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_svg_color(c.text), c.rgb) << c.text;
}

TEST(SvgAttributes, PathCommandsWithImplicitRepeatsAndPackedFlags) {
  // Extra coordinate pairs after a move become line commands in the same case, so m1 2 3 4 reads
  // as m and then l. Arc flags are single digits and need no separator: 1010 is flag 1, flag 0 and
  // the number 10.
  SvgPathReader reader("m1 2 3 4L5,6 7 8a5 5 0 1010 10h1v1zM0 0");
  std::string letters;
  std::vector<double> arc;
  while (!reader.at_end()) {
    auto command = reader.next();
    ASSERT_TRUE(command) << command.error();
    letters += command->letter;
    if (command->letter == 'a') arc.assign(command->values.begin(), command->values.end());
  }
  EXPECT_EQ(letters, "mlLLahvzM");
  EXPECT_EQ(arc, (std::vector<double>{5, 5, 0, 1, 0, 10, 10}));
  // "M 1" is three characters long, so position 4 means the end of the text. After Z a number
  // cannot start an implicit repeat, because that command takes no values.
  const struct Case {
    std::string_view data, error;
  } bad[] = {
      {"L 1 1", "path data must begin with a move command"},
      {"M 1", "expected a number at character 4"},
      {"M 1 1 Z 2 2", "unexpected \"2\" at character 9"},
      {"M 0 0 A 1 1 0 2 0 3 3", "expected an arc flag 0 or 1 at character 15"},
      {"M 0 0 X", "unexpected \"X\" at character 7"},
  };
  for (const Case& c : bad) {
    SvgPathReader r(c.data);
    std::string error;
    // Valid commands come before the faulty one in some rows, so reading goes on until the first
    // error. If none occurs, the error stays empty and the comparison fails.
    while (!r.at_end() && error.empty())
      if (auto command = r.next(); !command) error = command.error();
    EXPECT_EQ(error, c.error) << c.data;
  }
}

}  // namespace
}  // namespace brennholt::exchange
