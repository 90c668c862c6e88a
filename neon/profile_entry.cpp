/*
 * Checks a profile entry and builds a new JSON object from the known keys, instead of editing the
 * input. Missing members travel as null pointers through the lookup and number helpers, so a chain
 * of lookups needs one test at its end. Numbers are checked as converted values, but the original
 * JSON values are copied, so an integer stays an integer in the result. Section settings, and the
 * diffuser inside them, are checked last and can still refuse the whole entry.
 */
#include "neon/profile_entry.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brennholt::neon {
namespace {

using Json = nlohmann::json;
constexpr std::string_view kInvalidSettings = "Invalid profile settings";

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

// The member `key` of `value` when `value` is an object that has it.
const Json* member(const Json* value, std::string_view key) {
  // Accepting null lets calls nest, as in the lookup of "top" inside "foot". The pointer returned
  // points into the caller's document and lives no longer than it. A key whose value is JSON null
  // still counts as present.
  if (!value || !value->is_object()) return nullptr;
  auto it = value->find(key);
  return it == value->end() ? nullptr : &*it;
}

std::optional<double> number(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

// A number written with a fraction, such as 3.0, is not an integer here. Unsigned values too large
// for the signed type become INT64_MAX, so they stay above the caller's upper limit instead of
// turning negative.
std::optional<std::int64_t> integer(const Json* value) {
  if (!value || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto u = value->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(INT64_MAX) ? std::optional<std::int64_t>(INT64_MAX)
                                                     : static_cast<std::int64_t>(u);
  }
  return value->get<std::int64_t>();
}

// Decodes one code point of valid UTF-8 (the JSON reader has checked the text).
char32_t code_point_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  // The comma operator sets the length first and then returns the code point. For the bytes C3 A9
  // the two-byte case gives 0x03 << 6 | 0x29 = 0xE9 with length 2.
  if (lead < 0x80) return length = 1, lead;
  if (lead < 0xE0) return length = 2, (char32_t(lead & 0x1F) << 6) | (byte(1) & 0x3F);
  if (lead < 0xF0) return length = 3, (char32_t(lead & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  return length = 4, (char32_t(lead & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
                         (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
}

// Unicode White_Space.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text without white space at either end, and its length in characters.
std::pair<std::string, std::size_t> trimmed(std::string_view text) {
  // A begin equal to the text size means that only white space has been seen so far. Each other
  // character moves end past itself, so inner spaces stay: " a b " gives begin 1, end 4 and the
  // text "a b" with count 3. The count is in code points, not bytes, because the name limit is in
  // characters.
  std::size_t begin = text.size(), end = 0, count = 0, length = 0;
  for (std::size_t at = 0; at < text.size(); at += length) {
    if (is_white_space(code_point_at(text, at, length))) continue;
    if (begin == text.size()) begin = at;
    end = at + length;
  }
  if (begin == text.size()) return {std::string(), 0};
  for (std::size_t at = begin; at < end; at += length) {
    code_point_at(text, at, length);
    ++count;
  }
  return {std::string(text.substr(begin, end - begin)), count};
}

// Expects an array; the caller has already checked that and the number of rings.
std::expected<void, std::string> check_loops(const Json& loops) {
  std::size_t points = 0;
  for (const Json& ring : loops) {
    if (!ring.is_array()) return fail("Invalid profile ring");
    if (ring.size() < 3) return fail("Profile ring too short");
    for (const Json& point : ring) {
      if (!point.is_array()) return fail("Invalid profile point");
      if (point.size() != 2) return fail("Invalid profile coordinate");
      for (const Json& coordinate : point) {
        const auto value = number(&coordinate);
        // The absolute value lets one range cover both signs, from -1000 to 1000 inclusive.
        if (!value || !within(std::fabs(*value), 0, kMaxProfileCoordinate)) return fail("Invalid profile coordinate");
      }
    }
    points += ring.size();
  }
  // The limit is on the sum over all rings and is tested last, so a malformed ring is reported
  // before an excess of points.
  if (points > kMaxProfilePoints) return fail("Too many profile points");
  return {};
}

std::expected<Json, std::string> parse_diffuser(const Json& diffuser, std::string_view type) {
  const auto size = member(&diffuser, "size");
  // The JSON parser stores non-negative integers as unsigned, so 8 passes while 8.0 and -8 do not.
  // A document built in code from a signed int would be refused too.
  if (!size || !size->is_number_unsigned()) return fail(kInvalidSettings);
  const auto nominal = size->get<std::uint64_t>();
  if (nominal != 6 && nominal != 8 && nominal != 12) return fail(kInvalidSettings);
  const auto clearance = number(member(&diffuser, "clearancePerSide"));
  // The clearance may be negative as long as some width remains: size 6 with -2.5 leaves 1, while
  // -3 leaves 0 and is refused.
  if (!clearance || !std::isfinite(*clearance) || !(static_cast<double>(nominal) + 2 * *clearance > 0))
    return fail(kInvalidSettings);
  if (type == "retainer") return fail(kInvalidSettings);
  Json out = {{"size", *size}, {"clearancePerSide", diffuser["clearancePerSide"]}};
  struct Length {
    std::string_view key;
    double high;
    bool required;
  };
  // The wall has its own lower maximum and is required only for a foot; both foot lengths are
  // optional for every type that gets here.
  const std::array lengths{Length{"housingWidth", kMaxProfileSize, true}, Length{"housingHeight", kMaxProfileSize, true},
                           Length{"housingWall", kMaxHousingWall, type == "foot"},
                           Length{"footWidth", kMaxProfileSize, false}, Length{"footThickness", kMaxProfileSize, false}};
  for (const Length& length : lengths) {
    const Json* value = member(&diffuser, length.key);
    if (!value) {
      if (length.required) return fail(kInvalidSettings);
      continue;
    }
    // An optional length may be absent, but once present it must be valid; even a null value is
    // refused.
    const auto mm = number(value);
    if (!mm || !within(*mm, kMinProfileSize, length.high)) return fail(kInvalidSettings);
    out[std::string(length.key)] = *value;
  }
  if (const Json* ribs = member(&diffuser, "ribCount")) {
    const auto count = integer(ribs);
    if (!count || *count < 1 || *count > kMaxRibCount) return fail(kInvalidSettings);
    out["ribCount"] = *ribs;
  }
  // Only the boolean true has an effect; false or a value of another type is left out of the
  // result. The test on the result relies on the loop above having copied footThickness already.
  if (const Json* separate = member(&diffuser, "separateFootHeight"); separate && *separate == true) {
    if ((type != "foot" && type != "custom") || !out.contains("footThickness")) return fail(kInvalidSettings);
    out["separateFootHeight"] = true;
  }
  return out;
}

}  // namespace

std::expected<Json, std::string> parse_section_settings(const Json& settings) {
  const Json* type = member(&settings, "type");
  if (!type || !type->is_string()) return fail(kInvalidSettings);
  const auto& name = type->get_ref<const std::string&>();
  if (name != "u" && name != "foot" && name != "custom" && name != "retainer") return fail(kInvalidSettings);
  const Json* flex = member(&settings, "flex");
  Json flex_out = Json::object();
  for (std::string_view key : {"neonWidth", "neonHeight", "depth", "base", "wall", "footWidth"}) {
    // A foot must give footWidth; for the other types it is skipped unchecked and does not reach
    // the result.
    if (key == "footWidth" && name != "foot") continue;
    const Json* value = member(flex, key);
    // A missing flex object needs no test of its own: the lookup gives null and the first key
    // fails here.
    const auto mm = number(value);
    if (!mm || !within(*mm, kMinProfileSize, kMaxProfileSize)) return fail(kInvalidSettings);
    flex_out[std::string(key)] = *value;
  }
  Json out = {{"type", name}, {"flex", std::move(flex_out)}};
  if (const Json* diffuser = member(&settings, "diffuser")) {
    auto parsed = parse_diffuser(*diffuser, name);
    if (!parsed) return std::unexpected(parsed.error());
    out["diffuser"] = std::move(*parsed);
  }
  return out;
}

std::expected<Json, std::string> parse_neon_profile(const Json& entry) {
  const Json* name = member(&entry, "name");
  if (!name || !name->is_string()) return fail("Profile name missing");
  auto [clean_name, length] = trimmed(name->get_ref<const std::string&>());
  if (length < 1 || length > kMaxProfileNameLength) return fail("Invalid profile name");

  const Json* profile = member(&entry, "profile");
  const Json* width = member(profile, "width");
  if (!number(width)) return fail("Profile width missing");
  const Json* height = member(profile, "height");
  if (!number(height)) return fail("Profile height missing");
  const double w = *number(width), h = *number(height);
  if (!within(w, kMinProfileSize, kMaxProfileSize) || !within(h, kMinProfileSize, kMaxProfileSize))
    return fail("Invalid profile dimensions");
  const Json* loops = member(profile, "loops");
  if (!loops || !loops->is_array()) return fail("Profile loops missing");
  if (loops->empty() || loops->size() > kMaxProfileLoops) return fail("Invalid profile loops");
  if (auto checked = check_loops(*loops); !checked) return std::unexpected(checked.error());

  // An absent flag, or one that is not a boolean, counts as true.
  const Json* scales = member(profile, "scaleWithWidth");
  Json out_profile = {{"width", *width},
                      {"height", *height},
                      {"loops", *loops},
                      {"scaleWithWidth", scales && scales->is_boolean() ? scales->get<bool>() : true}};
  // The foot's top must lie strictly between 0 and the height: with height 20, a top of 20 is
  // dropped and the entry still passes. The direct key access below is valid because this test has
  // found both members.
  if (const auto top = number(member(member(profile, "foot"), "top")); top && std::isfinite(*top) && *top > 0 && *top < h)
    out_profile["foot"] = {{"top", (*profile)["foot"]["top"]}};
  if (const auto ribs = integer(member(profile, "ribCount")); ribs && *ribs >= 1 && *ribs <= kMaxRibCount)
    out_profile["ribCount"] = (*profile)["ribCount"];
  // Unlike the foot and rib count above, settings that are present but invalid refuse the entry.
  if (const Json* settings = member(profile, "sectionSettings")) {
    auto parsed = parse_section_settings(*settings);
    if (!parsed) return std::unexpected(parsed.error());
    out_profile["sectionSettings"] = std::move(*parsed);
  }
  return Json{{"name", std::move(clean_name)}, {"profile", std::move(out_profile)}};
}

}  // namespace brennholt::neon
