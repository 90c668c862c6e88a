/*
 * Checks how a profile entry is reduced to its known keys or refused with a fixed text. Two
 * parsers are exercised: parse_neon_profile for the whole entry and parse_section_settings for the
 * nested settings, whose refusals share one message. Most cases start from a valid JSON value,
 * change one spot and parse again, so the change explains the outcome. Foot and rib values out of
 * range are left out of the result, while broken required values stop the parse.
 */
#include "neon/profile_entry.hpp"

#include <gtest/gtest.h>

namespace brennholt::neon {
namespace {

using Json = nlohmann::json;

// A valid entry with surplus keys at both levels and spaces round the name. The ring is 10 wide
// and 8 high, and scaleWithWidth is absent so that its default shows.
Json square_entry() {
  return Json::parse(R"({"name": "  Квадрат  ", "id": "x", "extra": 1,
    "profile": {"width": 10, "height": 8, "loops": [[[-5, 0], [5, 0], [5, 8], [-5, 8]]], "other": true}})");
}

TEST(ProfileEntry, KeepsOnlyTheKnownKeysWithATrimmedName) {
  auto parsed = parse_neon_profile(square_entry());
  ASSERT_TRUE(parsed) << parsed.error();
  // The keys id, extra and other are gone, and scaleWithWidth has been added as true.
  EXPECT_EQ(*parsed, Json::parse(R"({"name": "Квадрат",
    "profile": {"width": 10, "height": 8, "loops": [[[-5, 0], [5, 0], [5, 8], [-5, 8]]], "scaleWithWidth": true}})"));
  Json entry = square_entry();
  entry["name"] = std::string(120, 'a');
  // An explicit false must survive; the default true is for a missing key.
  entry["profile"]["scaleWithWidth"] = false;
  entry["profile"]["foot"] = {{"top", 2.5}};
  entry["profile"]["ribCount"] = 7;
  parsed = parse_neon_profile(entry);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ((*parsed)["profile"]["scaleWithWidth"], false);
  EXPECT_EQ((*parsed)["profile"]["foot"], Json::parse(R"({"top": 2.5})"));
  EXPECT_EQ((*parsed)["profile"]["ribCount"], 7);
}

TEST(ProfileEntry, DropsOutOfRangeFootAndRibsSilently) {
  // The limit depends on the profile: it is 8 high, and a top equal to that height is already
  // dropped, as are 0, a string and a foot that is not an object.
  for (const char* foot : {R"({"top": 8})", R"({"top": 0})", R"({"top": "2"})", "3"}) {
    Json entry = square_entry();
    entry["profile"]["foot"] = Json::parse(foot);
    EXPECT_FALSE(parse_neon_profile(entry)->at("profile").contains("foot")) << foot;
  }
  // 7.0 parses as a floating-point number and is dropped, although the integer 7 is kept above:
  // the JSON type counts, not only the value.
  for (const char* ribs : {"0", "401", "7.0", "-1"}) {
    Json entry = square_entry();
    entry["profile"]["ribCount"] = Json::parse(ribs);
    EXPECT_FALSE(parse_neon_profile(entry)->at("profile").contains("ribCount")) << ribs;
  }
}

TEST(ProfileEntry, AnswersTheFirstBrokenRule) {
  // The width 0.19 and the height 400.5 are numbers out of range and give the dimensions text,
  // whereas a string or null counts as missing. A name of white space alone is invalid, not
  // missing, because trimming, which covers U+00A0 and U+3000 too, leaves nothing.
  const struct Case {
    const char* pointer;
    const char* value;
    const char* expected;
  } cases[] = {
      {"/name", "5", "Profile name missing"},
      {"/name", R"(" \t\u00a0\u3000 ")", "Invalid profile name"},
      {"/profile", "null", "Profile width missing"},
      {"/profile/width", R"("10")", "Profile width missing"},
      {"/profile/height", "null", "Profile height missing"},
      {"/profile/width", "0.19", "Invalid profile dimensions"},
      {"/profile/height", "400.5", "Invalid profile dimensions"},
      {"/profile/loops", R"({})", "Profile loops missing"},
      {"/profile/loops", "[]", "Invalid profile loops"},
      {"/profile/loops/0", R"({"a": 1})", "Invalid profile ring"},
      {"/profile/loops/0", "[[0, 0], [1, 0]]", "Profile ring too short"},
      {"/profile/loops/0/1", R"({"x": 1})", "Invalid profile point"},
      {"/profile/loops/0/1", "[1, 2, 3]", "Invalid profile coordinate"},
      {"/profile/loops/0/1", R"([1, "2"])", "Invalid profile coordinate"},
      {"/profile/loops/0/1", "[1000.001, 2]", "Invalid profile coordinate"},
      {"/profile/sectionSettings", "null", "Invalid profile settings"},
  };
  for (const Case& c : cases) {
    Json entry = square_entry();
    // Assigning through the pointer replaces an existing value or creates a missing one, as for
    // sectionSettings; a null there is refused rather than read as absent.
    entry[Json::json_pointer(c.pointer)] = Json::parse(c.value);
    EXPECT_EQ(parse_neon_profile(entry).error(), c.expected) << c.pointer << " = " << c.value;
  }
  Json entry = square_entry();
  entry["name"] = std::string(121, 'a');
  EXPECT_EQ(parse_neon_profile(entry).error(), "Invalid profile name");
  entry["name"] = "Ж" + std::string(119, 'a');  // 120 characters in 121 bytes
  // This leaves a valid name in entry, so the two checks below can fail only on the loops.
  EXPECT_TRUE(parse_neon_profile(entry));
  entry["profile"]["loops"] = Json::array();
  // 101 triangles, each long enough to be a ring, so it is the number of rings that is refused.
  for (int r = 0; r < 101; ++r) entry["profile"]["loops"].push_back(Json::parse("[[0,0],[1,0],[0,1]]"));
  EXPECT_EQ(parse_neon_profile(entry).error(), "Invalid profile loops");
  entry["profile"]["loops"] = Json::array({Json::array()});
  // One ring of 20,001 points with coordinates between 0 and 6, so the count is at fault and not a
  // coordinate.
  for (int p = 0; p < 20001; ++p) entry["profile"]["loops"][0].push_back({p % 7, p % 5});
  EXPECT_EQ(parse_neon_profile(entry).error(), "Too many profile points");
}

TEST(SectionSettings, NormalisesTypeFlexAndDiffuser) {
  // A negative clearance per side is legal, here -0.5 on a size of 8. Only the unknown keys extra,
  // x and other disappear.
  auto parsed = parse_section_settings(Json::parse(R"({"type": "foot", "extra": 1,
    "flex": {"neonWidth": 6, "neonHeight": 9.5, "depth": 8, "base": 2, "wall": 1.6, "footWidth": 15.2, "x": 1},
    "diffuser": {"size": 8, "clearancePerSide": -0.5, "housingWidth": 12, "housingHeight": 10, "housingWall": 200,
                 "footThickness": 2, "ribCount": 3, "separateFootHeight": true, "other": 2}})"));
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(*parsed, Json::parse(R"({"type": "foot",
    "flex": {"neonWidth": 6, "neonHeight": 9.5, "depth": 8, "base": 2, "wall": 1.6, "footWidth": 15.2},
    "diffuser": {"size": 8, "clearancePerSide": -0.5, "housingWidth": 12, "housingHeight": 10, "housingWall": 200,
                 "footThickness": 2, "ribCount": 3, "separateFootHeight": true}})"));
  // footWidth of the flex is neither needed nor copied for other types; a false flag is not written.
  parsed = parse_section_settings(Json::parse(R"({"type": "u",
    "flex": {"neonWidth": 6, "neonHeight": 9.5, "depth": 8, "base": 2, "wall": 1.6, "footWidth": "no"},
    "diffuser": {"size": 6, "clearancePerSide": 0, "housingWidth": 9.2, "housingHeight": 10, "separateFootHeight": false}})"));
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_FALSE(parsed->at("flex").contains("footWidth"));
  EXPECT_FALSE(parsed->at("diffuser").contains("separateFootHeight"));
}

TEST(SectionSettings, RefusesEveryBrokenRuleWithOneText) {
  // A custom section passes without footWidth, housingWall, footThickness or ribCount, so each row
  // below can add or spoil one value by itself.
  const Json base = Json::parse(R"({"type": "custom",
    "flex": {"neonWidth": 6, "neonHeight": 9.5, "depth": 8, "base": 2, "wall": 1.6},
    "diffuser": {"size": 6, "clearancePerSide": 0, "housingWidth": 9.2, "housingHeight": 10}})");
  // A size of 10 is refused although 8 and 12 pass in other tests, so the size is a choice from a
  // set and not a range. 6.0 fails where the integer 6 passes.
  const struct Case {
    const char* pointer;
    const char* value;
  } refused[] = {
      {"/type", R"("U")"},
      {"/flex/depth", "0.1"},
      {"/flex/wall", "401"},
      {"/flex", "null"},
      {"/diffuser", "null"},
      {"/diffuser/size", "10"},
      {"/diffuser/size", "6.0"},
      {"/diffuser/clearancePerSide", "-3"},
      {"/diffuser/housingWall", "250"},
      {"/diffuser/housingWidth", "400.1"},
      {"/diffuser/footWidth", "0.1"},
      {"/diffuser/ribCount", "0"},
      {"/diffuser/separateFootHeight", "true"},  // without footThickness
      {"/type", R"("retainer")"},
  };
  // If the base itself were refused, the rows below would pass for the wrong reason.
  ASSERT_TRUE(parse_section_settings(base));
  for (const Case& c : refused) {
    Json settings = base;
    settings[Json::json_pointer(c.pointer)] = Json::parse(c.value);
    EXPECT_EQ(parse_section_settings(settings).error(), "Invalid profile settings") << c.pointer << " = " << c.value;
  }
  Json settings = base;
  // The housing height has no default: leaving it out is refused, not filled in.
  settings["diffuser"].erase("housingHeight");
  EXPECT_FALSE(parse_section_settings(settings));
  settings = base;
  settings["type"] = "foot";
  // A foot needs two values that custom does without: footWidth in flex, set here, and housingWall
  // in the diffuser, which is added after the refusal.
  settings["flex"]["footWidth"] = 15;
  EXPECT_FALSE(parse_section_settings(settings)) << "housingWall is required for a foot";
  settings["diffuser"]["housingWall"] = 200;
  EXPECT_TRUE(parse_section_settings(settings));
  settings["type"] = "u";
  // The flag is refused without footThickness, so that is supplied first; the type u is then the
  // only cause left.
  settings["diffuser"]["footThickness"] = 2;
  settings["diffuser"]["separateFootHeight"] = true;
  EXPECT_FALSE(parse_section_settings(settings)) << "a separate foot height only for foot and custom";
}

}  // namespace
}  // namespace brennholt::neon
