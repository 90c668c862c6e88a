/*
 * Fixes the behaviour of the JSON record reader and the exact wording of its errors, with records
 * from several headers as samples. Text is parsed, limited in nesting depth and then matched to a
 * record given as an object or as an array in declaration order. The tests settle which fault is
 * reported when there are several, how repeated, undeclared, omitted and null keys count, and how
 * enumerations and tagged records are chosen. The last ones cover reading from parsed JSON and the
 * prefix for command arguments.
 */
#include "records/record_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "records/frame_records.hpp"
#include "records/pattern_records.hpp"
#include "records/points.hpp"
#include "records/prefill_records.hpp"
#include "records/raster_service_records.hpp"
#include "records/run_and_file_records.hpp"
#include "records/tests/read_outcome.hpp"
#include "records/tube_records.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

// Names stand in declaration order, not sorted. The reader writes "one of" for longer lists, while
// two names are joined by "or" and a single one stands alone. Cases put std::string around the
// text before this constant because two character pointers cannot be added.
constexpr const char* kTubeKeys = "one of `lengths`, `stock`, `kerf`, `trim`, `remnants`, `minRemnant`";

TEST(RecordReader, PointsReadFromObjectsAndArrays) {
  // The two point types differ in the undeclared key `z`: FramePoint skips it, StrictPoint refuses
  // it. The array form treats them alike, taking x and then y. Too few elements name the record
  // and its size, too many are reported without it. Null is no substitute for a required number or
  // for the point itself.
  const Case cases[] = {
      {read_outcome<FramePoint>(R"({"x": 1, "y": 2})"), "ok"},
      {read_outcome<StrictPoint>(R"({"x": 1, "y": 2})"), "ok"},
      {read_outcome<FramePoint>(R"({"x": 1, "y": 2, "z": 3})"), "ok"},
      {read_outcome<StrictPoint>(R"({"x": 1, "y": 2, "z": 3})"), "unknown field `z`, expected `x` or `y`"},
      {read_outcome<FramePoint>("[1, 2]"), "ok"},
      {read_outcome<StrictPoint>("[1, 2]"), "ok"},
      {read_outcome<FramePoint>("[1]"), "invalid length 1, expected struct Point with 2 elements"},
      {read_outcome<StrictPoint>("[]"), "invalid length 0, expected struct Point with 2 elements"},
      {read_outcome<FramePoint>("[1, 2, 3]"), "invalid length 3, expected fewer elements in array"},
      {read_outcome<FramePoint>("\"1,2\""), "invalid type: string \"1,2\", expected struct Point"},
      {read_outcome<FramePoint>("null"), "invalid type: null, expected struct Point"},
      {read_outcome<FramePoint>(R"({"x": 1})"), "missing field `y`"},
      {read_outcome<FramePoint>(R"({"x": null, "y": 1})"), "invalid type: null, expected f64"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // Shows that the first element goes to x and the second to y, which "ok" would not reveal.
  EXPECT_EQ(read_record<FramePoint>("[3, 4]").value(), (FramePoint{3, 4}));
}

TEST(RecordReader, TheFaultOfTheKeyFirstInByteOrderIsReported) {
  // Keys are judged in sorted order, not in the order of the text. `K` is byte 75 and `s` is 115,
  // so the unknown `Kerf` is reported before the bad `stock`; with `zz` the bad `stock` comes
  // first. An unknown key is reported ahead of a missing one, so `zz` wins although `lengths` is
  // absent.
  const Case cases[] = {
      // Upper-case letters sort before lower-case ones.
      {read_outcome<tube_pack::Request>(R"({"stock": "6000", "Kerf": 3})"),
       std::string("unknown field `Kerf`, expected ") + kTubeKeys},
      {read_outcome<tube_pack::Request>(R"({"zz": 1, "stock": "6000"})"),
       "invalid type: string \"6000\", expected f64"},
      {read_outcome<tube_pack::Request>(R"({"trim": "a", "kerf": "b"})"), "invalid type: string \"b\", expected f64"},
      // Missing keys come last, the first in declaration order.
      {read_outcome<tube_pack::Request>(R"({"stock": 1, "zz": 2})"),
       std::string("unknown field `zz`, expected ") + kTubeKeys},
      {read_outcome<tube_pack::Request>("{}"), "missing field `lengths`"},
      {read_outcome<tube_pack::Request>(R"({"lengths": [], "stock": 1, "kerf": 1, "trim": 1, "remnants": []})"),
       "missing field `minRemnant`"},
      // A fault nested deeper passes up unchanged, ahead of keys later in byte order.
      {read_outcome<frame_fit::Request>(R"({"x": "no", "a": {"x": 1}})"), "missing field `y`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(RecordReader, ARepeatedKeyCountsWithItsLastValue) {
  // The other five keys, valid and without braces. `stock` is left out so that it can be placed
  // both before and after them.
  const std::string rest = R"("lengths": [1], "kerf": 3, "trim": 5, "remnants": [], "minRemnant": 0)";
  // The unreadable first `stock` must leave no trace once 6000 follows. The next check swaps the
  // two values, and the good first one does not rescue the bad last one.
  auto later_good = read_record<tube_pack::Request>("{\"stock\": \"x\", " + rest + ", \"stock\": 6000}");
  ASSERT_TRUE(later_good) << later_good.error();
  EXPECT_EQ(later_good->stock, 6000.0);
  EXPECT_EQ(read_outcome<tube_pack::Request>("{\"stock\": 6000, " + rest + ", \"stock\": \"x\"}"),
            "invalid type: string \"x\", expected f64");
  // The repeated list replaces the earlier `[1]`; appending to it would give 1, 7, 8.
  auto lists = read_record<tube_pack::Request>("{\"stock\": 1, " + rest + ", \"lengths\": [7, 8]}");
  ASSERT_TRUE(lists) << lists.error();
  EXPECT_EQ(lists->lengths, (std::vector<double>{7, 8}));
  // An earlier failure of the key is forgotten, a failure of another key is not.
  EXPECT_EQ(read_outcome<tube_pack::Request>("{\"kerf\": \"a\", \"stock\": [\"b\"], " + rest + ", \"stock\": 1}"),
            "ok");
  // Three keys fail at some point. `stock` and `kerf` are repeated with good values, so their
  // faults vanish; `trim` is 5 first and "c" last, so its fault is the one left to report.
  EXPECT_EQ(read_outcome<tube_pack::Request>("{\"stock\": [1, \"a\"], \"kerf\": \"b\", " + rest +
                                             ", \"stock\": 1, \"trim\": \"c\"}"),
            "invalid type: string \"c\", expected f64");
}

TEST(RecordReader, TheArrayFormFollowsDeclarationOrder) {
  // The same request in both forms, the array without key names. Comparing lengths, stock and the
  // last element shows that positions follow the declaration.
  auto array = read_record<tube_pack::Request>("[[100], 6000, 3, 5, [], 0]");
  auto object = read_record<tube_pack::Request>(
      R"({"lengths": [100], "stock": 6000, "kerf": 3, "trim": 5, "remnants": [], "minRemnant": 0})");
  ASSERT_TRUE(array) << array.error();
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(array->lengths, object->lengths);
  EXPECT_EQ(array->stock, object->stock);
  EXPECT_EQ(array->min_remnant, object->min_remnant);
  // The length in an error is the position that could not be filled, not a count of the text's
  // elements. `[true, 0]` has two elements, but the third position takes its default and the
  // fourth, an optional, needs a value, so 3 is reported. With null in the fourth position the
  // reader gets one step further and reports 4.
  const Case cases[] = {
      {read_outcome<tube_pack::Request>("[[100], 6000, 3]"), "invalid length 3, expected struct Request with 6 elements"},
      {read_outcome<tube_pack::Request>("[[100], 6000, 3, 5, [], 0, 1]"),
       "invalid length 7, expected fewer elements in array"},
      // Elements are read before the length is judged.
      {read_outcome<tube_pack::Request>("[[100], \"x\"]"), "invalid type: string \"x\", expected f64"},
      // An optional key inside the array still needs its value; null will do.
      {read_outcome<LibraryRequest>(R"(["get"])"), "invalid length 1, expected struct LibraryRequest with 3 elements"},
      {read_outcome<LibraryRequest>(R"(["get", null, null])"), "ok"},
      {read_outcome<ImportRequest>(R"(["QUJD"])"), "ok"},
      {read_outcome<ImportRequest>("[]"), "invalid length 0, expected struct ImportRequest with 2 elements"},
      {read_outcome<frame_traces::Request>("[]"), "invalid length 0, expected struct Request with 1 element"},
      // Left-off defaulted keys before a needed optional one: the position of the optional.
      {read_outcome<prefill_scan::Request>("[true, 0]"), "invalid length 3, expected struct Request with 12 elements"},
      {read_outcome<prefill_scan::Request>("[true, 0, 0, null]"),
       "invalid length 4, expected struct Request with 12 elements"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(RecordReader, LenientRecordsSkipUndeclaredKeysWhateverTheirValue) {
  // The undeclared value mixes nesting, a string and null, so an attempt to read it as a declared
  // kind would fail. `Z` sorts ahead of the declared keys and must not stop the read either.
  auto skipped = read_record<SaveSvgRequest>(
      R"({"extra": {"deep": [[[{"a": [1, "x", null]}]]]}, "content": "<svg/>", "Z": -1, "suggestedName": "a.svg"})");
  ASSERT_TRUE(skipped) << skipped.error();
  EXPECT_EQ(skipped->content, "<svg/>");
  EXPECT_EQ(skipped->suggested_name, "a.svg");
}

TEST(RecordReader, CollectingRecordsKeepUndeclaredKeysUnread) {
  // Undeclared keys are mixed in between the declared ones, to show that their position does not
  // matter.
  auto brace = read_record<frame_braces::Brace>(R"({"topX": 1, "id": "b1", "label": {"t": [1, 2]}, "bottomX": 2})");
  ASSERT_TRUE(brace) << brace.error();
  EXPECT_EQ(brace->top_x, 1.0);
  EXPECT_EQ(brace->bottom_x, 2.0);
  // The rest holds the undeclared keys with their values intact, and neither `topX` nor `bottomX`
  // appears there a second time. Such a record has no array form, as the next check shows, since
  // undeclared values would have no names.
  EXPECT_EQ(brace->other_keys, nlohmann::json::parse(R"({"id": "b1", "label": {"t": [1, 2]}})"));
  EXPECT_EQ(read_outcome<frame_braces::Brace>("[1, 2]"), "invalid type: sequence, expected struct Brace");
  EXPECT_EQ(read_outcome<frame_braces::Brace>(R"({"topX": 1})"), "missing field `bottomX`");
}

TEST(RecordReader, EnumerationsReadFromANameOrASingleKeyMap) {
  const std::string eleven =
      "one of `pair_pool`, `angle_local`, `angle_portfolio`, `continuation`, `merge_angle`, `final`, `preferred`, "
      "`refit_pool`, `finite_portfolio`, `frame_choice`, `fit_winners`";
  using Mode = pattern_policy::Mode;
  // Names must match exactly, including case, in both the plain and the map form. A map needs
  // exactly one key, so none and two give the same error. With a known name, the payload must be
  // null itself; an array holding null is refused as a sequence.
  const Case cases[] = {
      {read_outcome<Mode>("\"final\""), "ok"},
      {read_outcome<Mode>(R"({"final": null})"), "ok"},
      {read_outcome<Mode>("\"merge\""), "unknown variant `merge`, expected " + eleven},
      {read_outcome<Mode>(R"({"merge": null})"), "unknown variant `merge`, expected " + eleven},
      {read_outcome<Mode>("\"Final\""), "unknown variant `Final`, expected " + eleven},
      {read_outcome<Mode>("1"), "invalid type: integer `1`, expected string or map"},
      {read_outcome<Mode>("[\"final\"]"), "invalid type: sequence, expected string or map"},
      {read_outcome<Mode>("{}"), "invalid value: map, expected map with a single key"},
      {read_outcome<Mode>(R"({"final": null, "preferred": null})"), "invalid value: map, expected map with a single key"},
      {read_outcome<Mode>(R"({"final": 1})"), "invalid type: integer `1`, expected null"},
      {read_outcome<Mode>(R"({"final": [null]})"), "invalid type: sequence, expected null"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_EQ(read_value<Mode>(R"({"final": null})").value(), Mode::final);
  // Takes the last name of the list, so that reading the enumeration is tested at its end as well.
  EXPECT_EQ(read_value<Mode>("\"fit_winners\"").value(), Mode::fit_winners);
}

TEST(RecordReader, TaggedRecordsReadTheTagFirst) {
  using prefill_plan::Request;
  // The tag stands after the records in the text, yet decides how they are read, so the reader has
  // to look it up before judging the other keys.
  auto hosts = read_record<Request>(R"({"records": [{"holePixels": 5, "area": 2}], "mode": "hosts"})");
  ASSERT_TRUE(hosts) << hosts.error();
  // Guards the next line: std::get throws if the variant holds the other alternative.
  ASSERT_TRUE(std::holds_alternative<prefill_plan::Hosts>(hosts->variant));
  EXPECT_EQ(std::get<prefill_plan::Hosts>(hosts->variant).records.at(0).hole_pixels, 5u);
  // In the array form the tag comes first and the elements of the chosen variant follow. The
  // record `[1.5, 2, 3]` is read by position too, which makes its third value the material pixels.
  auto candidates = read_record<Request>(R"(["candidates", [[1.5, 2, 3]], 10, 4, true])");
  ASSERT_TRUE(candidates) << candidates.error();
  EXPECT_EQ(std::get<prefill_plan::Candidates>(candidates->variant).records.at(0).material_px, 3u);
  // Known keys depend on the tag, so `fastMode` is unknown for hosts though candidates take it. A
  // bad tag is reported before the unknown `x`. Lengths do not count the tag: `["hosts"]` has
  // length 0 for the variant, while `[]` lacks even the tag and gets its own wording.
  const Case cases[] = {
      {read_outcome<Request>(R"({"records": []})"), "missing field `mode`"},
      {read_outcome<Request>(R"({"mode": "all", "x": 1})"), "unknown variant `all`, expected `hosts` or `candidates`"},
      {read_outcome<Request>(R"({"mode": 2})"), "invalid type: integer `2`, expected a string"},
      {read_outcome<Request>(R"({"mode": "hosts", "records": [], "fastMode": true})"),
       "unknown field `fastMode`, expected `records`"},
      {read_outcome<Request>(R"({"mode": "candidates", "records": [{"area": 1, "w": 2, "materialPx": -1}]})"),
       "invalid value: integer `-1`, expected u64"},
      {read_outcome<Request>(R"(["hosts"])"), "invalid length 0, expected struct Hosts with 1 element"},
      {read_outcome<Request>("[]"), "invalid length 0, expected `mode` and its variant's values"},
      {read_outcome<Request>("7"), "invalid type: integer `7`, expected struct Request"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(RecordReader, TextThatIsNotJsonOrNestsTooDeepIsRefused) {
  // The text has eight characters, so the missing key is noticed at column 9. The wording after
  // the position comes from the JSON library, and a change in its messages would fail this check.
  EXPECT_EQ(read_outcome<FramePoint>("{\"x\": 1,"),
            "parse error at line 1, column 9: syntax error while parsing object key - unexpected end of input; "
            "expected string literal");
  // A second value after the first is refused, and so is empty text. The message is left open
  // here.
  EXPECT_NE(read_outcome<FramePoint>("[1, 2] [3]"), "ok");
  EXPECT_NE(read_outcome<FramePoint>(""), "ok");
  // A syntax fault wins over a record fault met before it.
  EXPECT_EQ(read_outcome<FramePoint>("[1, \"x\", }").substr(0, 12), "parse error ");

  // The surrounding object counts as one level, so 127 brackets make 128 levels, the deepest
  // accepted, and 128 brackets make 129. `entry` keeps its JSON as it is, which lets the brackets
  // through when the depth allows. The last case, at 100000, must end in the same error.
  auto nested = [](int depth) {
    return R"({"method": "put", "entry": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_EQ(read_outcome<LibraryRequest>(nested(127)), "ok");
  EXPECT_EQ(read_outcome<LibraryRequest>(nested(128)), "JSON nested deeper than 128 levels");
  EXPECT_EQ(read_outcome<LibraryRequest>(nested(100000)), "JSON nested deeper than 128 levels");
}

TEST(RecordReader, ReadsFromParsedJsonAlike) {
  // Includes `label`, which the pair does not declare and which must not disturb the read.
  const nlohmann::json pair = nlohmann::json::parse(
      R"({"angle": 90, "dx": 3, "dy": -4, "dcx": 1, "dcy": 2, "density": 0.5, "inter": 0, "pre": 1, "label": "x"})");
  auto read = read_record<PatternPair>(pair);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->dy, -4);
  EXPECT_FALSE(read->contact.has_value());
  // Assigning copies the whole JSON value, so changing `dx` here leaves `pair` as it was.
  nlohmann::json bad = pair;
  bad["dx"] = 1.5;
  EXPECT_EQ(read_record<PatternPair>(bad).error(), "invalid type: floating point `1.5`, expected i32");
  EXPECT_EQ(read_record<PatternPair>(nlohmann::json::array({1, 2})).error(),
            "invalid length 2, expected struct Pair with 10 elements");
}

TEST(RecordReader, CommandArgumentsCarryTheCommandsPrefix) {
  // All six declared keys are present and valid, which leaves `count` as the sole fault. The
  // prefix names the argument and the command, and the reader's own text follows unchanged.
  auto request = read_argument<tube_pack::Request>(
      "native_tube_pack", "request",
      R"({"lengths": [1], "stock": 6000, "kerf": 3, "trim": 5, "remnants": [], "minRemnant": 0, "count": 2})");
  EXPECT_EQ(request.error(), std::string("invalid args `request` for command `native_tube_pack`: unknown field "
                                         "`count`, expected ") +
                                 kTubeKeys);
}

}  // namespace
}  // namespace brennholt::models
