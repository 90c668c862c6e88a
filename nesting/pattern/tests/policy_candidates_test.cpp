/*
 * Checks the helpers that read loosely shaped JSON pattern records, give them keys, append them
 * without duplicates and sort them. Missing or mistyped fields must fall back to fixed values,
 * since a key or an order has to come out for such records too. The keys are compared as exact
 * text, so rounding, sign and number formatting are tested along with them. The append tests build
 * on those keys, and the ordering tests pin down ties as well as ranks.
 */
#include "nesting/pattern/policy_candidates.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace brennholt::pattern {
namespace {

Json parse(std::string_view text) { return Json::parse(text); }

TEST(PolicyCandidates, KeysOfTheWorkedExamples) {
  struct Case {
    std::string_view record;
    std::string_view key;
  };
  // Vectors are flipped into one half plane and then rounded to even numbers. In the first record
  // (10.4, -3.2) becomes (-10.4, 3.2) and then -10,4, while 7 / 2 = 3.5 rounds to 4 and gives 8.
  // Flipping comes first: -5 / 2 = -2.5 would round up to -2 and give 4, not the 6 of its mirror
  // image. Relative angles go to the nearest half degree, so 22.4 gives 22.5, and 179.76 gives 180
  // without wrapping.
  const Case cases[] = {
      {R"({"v1": {"dx": 10.4, "dy": -3.2}, "v2": {"dx": 0, "dy": 7}, "basisCount": 2})", "0,8,-10,4|b2|r0|g"},
      {R"({"v1": {"dx": 3, "dy": 0}, "v2": {"dx": 0, "dy": 5}})", "4,0,0,6|b1|r0|g"},
      {R"({"v1": {"dx": 0, "dy": -5}, "v2": {"dx": -3, "dy": 0}})", "4,0,0,6|b1|r0|g"},
      {R"({"v1": {"dx": 3, "dy": 0}, "v2": {"dx": 0, "dy": 5}, "basisCount": 0, "basis": [{}, {}, {}]})",
       "4,0,0,6|b3|r0|g"},
      {R"({"v1": {"dx": 3, "dy": 0}, "v2": {"dx": 0, "dy": 5}, "relativeAngle": 22.4})", "4,0,0,6|b1|r22.5|g"},
      {R"({"v1": {"dx": 3, "dy": 0}, "v2": {"dx": 0, "dy": 5}, "relativeAngle": -0.2})", "4,0,0,6|b1|r0|g"},
      {R"({"v1": {"dx": 3, "dy": 0}, "v2": {"dx": 0, "dy": 5}, "relativeAngle": 179.76, "growthSig": "q"})",
       "4,0,0,6|b1|r180|gq"},
      {R"({"v1": {"dx": -0.3, "dy": -0.2}, "v2": "x", "basisCount": 2.9})", "0,0,0,0|b2|r0|g"},
  };
  for (const Case& c : cases) EXPECT_EQ(pattern_policy_key(parse(c.record)), c.key) << c.record;
}

TEST(PolicyCandidates, ReadingRules) {
  const Json record = parse(
      R"({"score": 0.7, "angleProbeScore": 0, "density": -0.0, "basisCount": -3, "source": "ANGLE16 FREE GROWTH",)"
      R"( "v1": {"dx": 4}, "basis": [{"cx": 1, "cy": 2}, {"cx": 3, "cy": "y"}], "n": 18446744073709551615})");
  // The raw reader answers NaN both for a missing field and for one that holds text, so callers
  // can tell either from a real 0.
  EXPECT_TRUE(std::isnan(policy_raw_number(record, "missing")));
  EXPECT_TRUE(std::isnan(policy_raw_number(record, "source")));
  EXPECT_FALSE(std::signbit(policy_number(record, "density")));
  EXPECT_EQ(policy_raw_number(record, "n"), 18446744073709551615.0);
  // A probe score of 0 counts as absent and gives way to score; the next line shows a nonzero one
  // winning over a higher score.
  EXPECT_EQ(policy_probe_score(record), 0.7);
  EXPECT_EQ(policy_probe_score(parse(R"({"angleProbeScore": 0.2, "score": 0.9})")), 0.2);
  // A negative count is clamped to 0, although the record has a basis of two. A count of 0, as in
  // the key examples, falls back to the basis length instead.
  EXPECT_EQ(policy_basis_count(record), 0u);
  EXPECT_EQ(policy_basis_count(parse(R"({"basisCount": 1e30})")), UINT64_MAX);
  EXPECT_EQ(policy_basis_count(parse(R"({"basis": []})")), 1u);
  EXPECT_TRUE(is_growth_pattern(record));
  EXPECT_EQ(policy_vector(record, "v1").x, 4.0);
  EXPECT_EQ(policy_vector(record, "v1").y, 0.0);
  EXPECT_EQ(second_basis_centre(record).x, 3.0);
  EXPECT_EQ(second_basis_centre(record).y, 0.0);
  EXPECT_EQ(policy_string(record, "v1"), "");

  // Halves round up, towards positive infinity, and a result of zero never carries a minus sign
  // that could leak into a key.
  EXPECT_EQ(policy_round(2.5), 3.0);
  EXPECT_EQ(policy_round(-2.5), -2.0);
  EXPECT_FALSE(std::signbit(policy_round(-0.3)));
  for (const auto& [value, text] : std::array<std::pair<double, std::string_view>, 6>{
           {{4, "4"}, {-6, "-6"}, {22.5, "22.5"}, {0.125, "0.125"}, {-0.0, "0"}, {1e21, "1000000000000000000000"}}})
    EXPECT_EQ(policy_number_text(value), text);
}

TEST(PolicyCandidates, KeyedAppends) {
  std::vector<Json> output;
  SeenKeys seen;
  const Json a = parse(R"({"v1": {"dx": 3, "dy": 0}, "v2": {"dx": 0, "dy": 5}})");
  const Json b = parse(R"({"v1": {"dx": 0, "dy": -5}, "v2": {"dx": -3, "dy": 0}})");
  // A limit of 0 appends nothing and must not mark the key as seen either, or the next call could
  // not add the same record.
  pattern_policy_dedup_key(output, seen, a, 0, true);
  EXPECT_TRUE(output.empty());
  pattern_policy_dedup_key(output, seen, a, 5, true);
  // Record b is a with its vectors swapped and negated. It spans the same lattice, gets the same
  // key and is dropped.
  pattern_policy_dedup_key(output, seen, b, 5, true);
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output[0]["_sig"], "4,0,0,6|b1|r0|g");

  std::vector<Json> portfolio;
  SeenKeys portfolio_seen;
  const Json signed_a = parse(R"({"_sig": "k", "v1": {"dx": 1, "dy": 0}})");
  const Json signed_b = parse(R"({"_sig": "k", "v1": {"dx": 9, "dy": 9}})");
  const Json unsigned_c = parse(R"({"_sig": "", "source": "PAIR", "v1": {"dx": 1.5, "dy": -0.0}, "relativeAngle": 90})");
  push_portfolio_record(portfolio, portfolio_seen, signed_a, 0);
  EXPECT_TRUE(portfolio.empty());
  // The two signed records share the _sig "k", so the second is dropped even though its vectors
  // differ.
  for (const Json& r : {signed_a, signed_b, unsigned_c}) push_portfolio_record(portfolio, portfolio_seen, r, 5);
  ASSERT_EQ(portfolio.size(), 2u);
  EXPECT_EQ(portfolio[1]["source"], "PAIR");
  // The portfolio key keeps vectors unrounded, so 1.5 stays 1.5 where the policy key would round
  // to an even number. Negative zero and the missing v2 are both written as 0.
  EXPECT_EQ(portfolio_key(unsigned_c), "PAIR|1.5,0|0,0|b1|r90|g");
}

TEST(PolicyCandidates, Orderings) {
  std::vector<Json> records = {parse(R"({"id": 0, "density": 0.5})"), parse(R"({"id": 1, "score": 5, "density": 0.4})"),
                               parse(R"({"id": 2, "score": 6, "density": 0.6})"), parse(R"({"id": 3, "score": 5})")};
  const std::array<std::string_view, 2> keys{"score", "density"};
  // A key is compared only when both records have it; otherwise the next key decides. Ties
  // therefore do not carry over: 3 ties with 0 and with 1, yet 0 goes before 1 on density.
  sort_policy_by_keys(records, keys);
  std::vector<int> order;
  for (const Json& r : records) order.push_back(r["id"]);
  // Without a score, 0 competes on density alone; 3 has no density and ties with all it meets.
  EXPECT_EQ(order, (std::vector<int>{2, 0, 1, 3}));

  std::vector<Json> probes = {parse(R"({"id": 0, "score": 0.9})"), parse(R"({"id": 1, "angleProbeScore": 0.2})"),
                              parse(R"({"id": 2, "angleProbeScore": 0.2, "score": 1})"),
                              parse(R"({"id": 3, "angleProbeScore": -1})")};
  std::vector<Json> by_probe = probes;
  // Here a missing probe score counts as 0, so record 0 lands between 0.2 and -1 whatever its
  // score, and the equal records 1 and 2 keep their input order.
  sort_policy_by_probe(by_probe);
  order.clear();
  for (const Json& r : by_probe) order.push_back(r["id"]);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 3}));
  // Now record 0 competes with its score of 0.9 and leads. Record 2 still counts as 0.2, because
  // its probe score is not 0.
  sort_policy_by_probe_or_score(probes);
  order.clear();
  for (const Json& r : probes) order.push_back(r["id"]);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));

  // Only seven different scores over 100 records give long runs of ties. A short list would not
  // do, since an unstable sort can happen to keep the order of a few elements.
  std::vector<Json> many;
  for (int i = 0; i < 100; ++i) many.push_back(Json{{"id", i}, {"angleProbeScore", (i * 37) % 7}});
  sort_policy_by_probe(many);
  for (std::size_t i = 1; i < many.size(); ++i) {
    const double a = many[i - 1]["angleProbeScore"], b = many[i]["angleProbeScore"];
    EXPECT_GE(a, b);
    if (a == b) {
      EXPECT_LT(many[i - 1]["id"].get<int>(), many[i]["id"].get<int>());
    }
  }
}

}  // namespace
}  // namespace brennholt::pattern
