#pragma once
// What every mode of the pattern policy shares about the candidate records it is given (JSON
// objects written by the searches, read key by key, never turned into typed records): the
// reading rules of numbers, texts, vectors and basis centres, the derived basis count,
// probe score and growth test, the policy key and the portfolio key with the keyed appends
// built on them, and the four stable orderings. Pure computation: nothing here polls the
// stop flag or counts work.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace brennholt::pattern {

using Json = nlohmann::json;
using SeenKeys = std::unordered_set<std::string>;

// The raw read: the number at `key` as a double; NaN when it is missing or not a number.
double policy_raw_number(const Json& record, std::string_view key);
// The zero read: the raw read with NaN and both zeros turned into +0.
double policy_number(const Json& record, std::string_view key);
// The string at `key`, or the empty text.
std::string_view policy_string(const Json& record, std::string_view key);

struct PolicyPoint {
  double x = 0;
  double y = 0;
};
// (dx, dy) of the object at `key` (zero reads), or (0, 0).
PolicyPoint policy_vector(const Json& record, std::string_view key);
// (cx, cy) of the second `basis` entry (zero reads), or (0, 0).
PolicyPoint second_basis_centre(const Json& record);

// `basisCount` when it is a number other than 0 (saturated, fractions dropped), else the
// length of `basis` (at least 1), else 1.
std::uint64_t policy_basis_count(const Json& record);
// The zero read of `angleProbeScore`, or of `score` where that is 0.
double policy_probe_score(const Json& record);
// A free-growth motif, or a motif of more than two copies.
bool is_growth_pattern(const Json& record);

// floor(x + 0.5), with a negative zero made positive.
double policy_round(double value);
// Shortest decimal text that reads back to `value`, never in exponent form; zeros print "0".
std::string policy_number_text(double value);

// "x1,y1,x2,y2|b<count>|r<angle>|g<growth>": the vectors rounded, turned into the upper
// half-plane, ordered by angle and quantised to even numbers; the relative angle to the
// nearest half degree.
std::string pattern_policy_key(const Json& record);
// `_sig` when it is not empty, else "source|x1,y1|x2,y2|b<count>|r<angle>|g<growth>" with the
// values as read.
std::string portfolio_key(const Json& record);

// Appends the record unless the output holds `cap` records or its policy key was seen; with
// `tag`, the appended record carries its key as `_sig`.
void pattern_policy_dedup_key(std::vector<Json>& output, SeenKeys& seen, Json record, std::uint64_t cap, bool tag);
// Appends a copy unless the output holds `cap` records or its portfolio key was seen.
void push_portfolio_record(std::vector<Json>& output, SeenKeys& seen, const Json& record, std::uint64_t cap);

// Key by key, larger first; a key missing or not a number on either side ties, and the
// next key decides.
void sort_policy_by_keys(std::vector<Json>& records, std::span<const std::string_view> keys);
// By the zero read of `angleProbeScore`, larger first.
void sort_policy_by_probe(std::vector<Json>& records);
// By the probe score, larger first.
void sort_policy_by_probe_or_score(std::vector<Json>& records);

struct PreferredAngle {
  double angle = 0;
  double best_score = 0;
};
// By best score, larger first.
void sort_preferred_angles(std::vector<PreferredAngle>& angles);

}  // namespace brennholt::pattern
