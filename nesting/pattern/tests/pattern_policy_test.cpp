/*
 * Runs small hand-made lists of JSON records through each policy mode and compares the ids that
 * come back, so both the choice and its order are checked. The helpers build records with just the
 * fields the modes read, and a result is either a list or an error text. Limits are tested on both
 * sides where possible, including the count of work steps shared by the record check and the mode
 * itself. The last test writes three of the modes again in their simplest form, comparing each
 * record with all kept ones, and expects equal answers on random records.
 */
#include "nesting/pattern/pattern_policy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <random>
#include <string>

namespace brennholt::pattern {
namespace {

PolicyRequest request(Mode mode, std::vector<Json> list, std::size_t limit = 0, std::vector<double> angles = {}) {
  return {mode, std::move(list), limit, std::move(angles)};
}

// Runs a policy with a stop flag that is never raised. The tests that need a stop call
// evaluate_pattern_policy directly.
std::expected<std::vector<Json>, std::string> evaluate(PolicyRequest r) {
  const StopFlag running{false};
  return evaluate_pattern_policy(std::move(r), running);
}

// Turns success into the text "ok", so one table can hold accepted and refused requests alike.
std::string error_of(PolicyRequest r) {
  auto answer = evaluate(std::move(r));
  return answer ? std::string("ok") : answer.error();
}

// Reduces an answer to its ids in order. A record without an id makes at() throw, which fails the
// test.
std::vector<int> ids(const std::vector<Json>& records) {
  std::vector<int> out;
  for (const Json& r : records) out.push_back(r.at("id"));
  return out;
}

Json pair(int id, double angle, double dcx, double score, double density = 0.5) {
  return {{"id", id}, {"angle", angle}, {"dcx", dcx}, {"dcy", 0}, {"score", score}, {"density", density}};
}

// Fixes v2 at (0, 40), so two of these patterns differ in shape only through v1x. The nearness of
// two patterns can then be read off that one number.
Json pattern(int id, double probe, double v1x, double angle = 0) {
  return {{"id", id},
          {"angleProbeScore", probe},
          {"v1", {{"dx", v1x}, {"dy", 0}}},
          {"v2", {{"dx", 0}, {"dy", 40}}},
          {"relativeAngle", angle}};
}

// A record holding `depth` arrays nested in one another, the innermost empty.
Json nested(int depth) {
  // Starts from one empty array and wraps it depth - 1 times: nested(1) holds [] and nested(3)
  // holds [[[]]].
  Json value = Json::array();
  for (int i = 1; i < depth; ++i) value = Json::array({value});
  return {{"a", value}};
}

TEST(PatternPolicy, CommonChecks) {
  // The list is one record too long as well, yet the answer is the stop, so the flag is looked at
  // before the limits.
  StopFlag stop{true};
  EXPECT_EQ(evaluate_pattern_policy(request(Mode::final, std::vector<Json>(4097, Json::object())), stop).error(),
            kPatternStopped);

  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    PolicyRequest request;
    std::string_view expected;
  };
  // Most refused values lie just past a limit whose last allowed value appears in the final case:
  // 720 angles, a limit of 4096, depth 16, a number of 1e12 and a string of 8192 characters. That
  // case joins them in one request, so they must also pass together.
  const Case cases[] = {
      {request(Mode::final, std::vector<Json>(4097, Json::object())), kInvalidPolicyLimits},
      {request(Mode::final, {}, 4097), kInvalidPolicyLimits},
      {request(Mode::final, {}, 0, std::vector<double>(721, 0.0)), kInvalidPolicyLimits},
      {request(Mode::final, {}, 0, {1e8}), kInvalidPolicyLimits},
      {request(Mode::final, {}, 0, {inf}), kInvalidPolicyLimits},
      {request(Mode::final, {Json::object(), 3}), kInvalidPolicyRecord},
      {request(Mode::final, {Json("text")}), kInvalidPolicyRecord},
      {request(Mode::final, {Json{{"v", 1e13}}}), kInvalidPolicyNumber},
      {request(Mode::final, {Json{{"v", -1000000000001}}}), kInvalidPolicyNumber},
      {request(Mode::final, {Json{{"v", std::string(8193, 'x')}}}), kPolicyStringTooLarge},
      {request(Mode::final, {nested(17)}), kPolicyRecordTooDeep},
      {request(Mode::final, {Json{{"v", Json(std::vector<int>(4097, 0))}}}), kPolicyArrayTooLarge},
      {request(Mode::final, {[] {
                 Json big = Json::object();
                 for (int i = 0; i < 257; ++i) big["k" + std::to_string(i)] = i;
                 return big;
               }()}),
       kPolicyRecordTooLarge},
      {request(Mode::final, {nested(16), Json{{"v", 1e12}, {"s", std::string(8192, 'x')}}}, 4096,
               std::vector<double>(720, -1e7)),
       "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.request), c.expected);
}

// The counter starts at 1: the 4,999,999th step passes and the 5,000,000th fails.
TEST(PatternPolicy, WorkLimit) {
  StopFlag stop{false};
  // Steps are counted through a reference, so the two calls below share one counter and the second
  // sees what the first left.
  std::uint64_t counter = 4'999'999;
  EXPECT_TRUE(step_policy_work(counter, stop));
  EXPECT_EQ(step_policy_work(counter, stop).error(), kPolicyWorkExceeded);
  // The counter goes back to 1, far from the limit, so the error that follows can only come from
  // the flag.
  stop = true;
  counter = 1;
  EXPECT_EQ(step_policy_work(counter, stop).error(), kPatternStopped);

  // The record check alone comes within two steps of the limit (one per value), and
  // `angle_portfolio` takes one step per relative angle and none besides.
  std::vector<Json> list;
  // A record costs one step for the object, one for the array and one for each value, at most 4098
  // in all. 4,999,998 steps make 1220 full records (4,999,560 steps) and a last one of 438 steps
  // with 436 values. The remainder must not be 1, or the unsigned subtraction of 2 would wrap
  // around.
  for (std::size_t steps = 4'999'998; steps > 0;) {
    const std::size_t values = std::min<std::size_t>(steps, 4096 + 2) - 2;  // object, array, values
    list.push_back(Json{{"a", Json(std::vector<int>(values, 0))}});
    steps -= values + 2;
  }
  // The list is copied here and moved only in the next call, so both runs check the same records.
  // One angle uses the last step allowed; a second goes over.
  EXPECT_EQ(error_of(request(Mode::angle_portfolio, list, 0, {1})), "ok");
  EXPECT_EQ(error_of(request(Mode::angle_portfolio, std::move(list), 0, {1, 2})), kPolicyWorkExceeded);
}

TEST(PatternPolicy, PairPool) {
  // Ten pairs in one 10-degree bucket, far apart: two from the first pass, then the rest in order.
  std::vector<Json> pairs;
  // The centres are 10 apart, well beyond the nearness bound, so none is dropped as a duplicate
  // and only the bucket rule shapes the order. The angles 31.0 to 31.9 all fall in bucket 3.
  for (int i = 0; i < 10; ++i) pairs.push_back(pair(i, 31 + i * 0.1, i * 10.0, 1 - i * 0.01));
  EXPECT_EQ(ids(*evaluate(request(Mode::pair_pool, pairs, 6))), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  std::vector<Json> mixed = pairs;
  // The record at 60 degrees has the lowest score but a bucket of its own, so the first pass takes
  // it before record 2, which then fills the fourth place.
  mixed.push_back(pair(10, 60, 0, 0.5));
  EXPECT_EQ(ids(*evaluate(request(Mode::pair_pool, mixed, 4))), (std::vector<int>{0, 1, 10, 2}));
  // A limit of 0 still answers the best pair; this mode does not return an empty list for it.
  EXPECT_EQ(ids(*evaluate(request(Mode::pair_pool, pairs, 0))), (std::vector<int>{0}));
  // 14.9 and 15.0 lie in buckets 1 and 2, -15.0 in bucket -1: each bucket takes two.
  const std::vector<Json> buckets = {pair(0, 14.9, 0, 9), pair(1, 14.9, 10, 8), pair(2, 14.9, 20, 7),
                                     pair(3, 15.0, 30, 6), pair(4, -15.0, 40, 5), pair(5, 15.0, 50, 4)};
  // Record 2 outranks 3, 4 and 5 but is the third in its bucket. The first pass skips it and fills
  // all five places without it.
  EXPECT_EQ(ids(*evaluate(request(Mode::pair_pool, buckets, 5))), (std::vector<int>{0, 1, 3, 4, 5}));
  // Close in angle and centre: dropped; a pair without dcx is close to every pair of near angle.
  std::vector<Json> close = {pair(0, 10, 0, 9), pair(1, 10.4, 1.4, 8), pair(2, 10.3, 30, 7)};
  // Record 1 differs from record 0 by 0.4 degrees and 1.4 in centre, inside the bounds of 0.45 and
  // 1.5. Record 2 would be 30 away, but without dcx its distance is not a number, which counts as
  // near.
  close[2].erase("dcx");
  EXPECT_EQ(ids(*evaluate(request(Mode::pair_pool, close, 5))), (std::vector<int>{0}));
}

TEST(PatternPolicy, AngleModes) {
  // By probe score the order is 1, 2, 3, 0. Record 0 is dropped, since its v1 is 1 away from that
  // of record 1, while record 3 is 4 away and stays. As in the pair pool, a limit of 0 answers one
  // record.
  std::vector<Json> local = {pattern(0, 0.5, 40), pattern(1, 0.9, 41), pattern(2, 0.7, 60), pattern(3, 0.6, 45)};
  EXPECT_EQ(ids(*evaluate(request(Mode::angle_local, local, 2))), (std::vector<int>{1, 2}));
  EXPECT_EQ(ids(*evaluate(request(Mode::angle_local, local, 0))), (std::vector<int>{1}));
  EXPECT_EQ(ids(*evaluate(request(Mode::angle_local, local, 9))), (std::vector<int>{1, 2, 3}));

  std::vector<Json> thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back(pattern(i, 1 - i * 0.01, 10 + 4 * i, i));
  // Without relative angles the answer is the first twelve, although the request's limit is 0.
  auto portfolio = *evaluate(request(Mode::angle_portfolio, thirty));
  EXPECT_EQ(ids(portfolio), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  std::vector<double> angles;
  // The angles 12.3 to 21.3 each lie 0.3 from the relative angle of one pattern outside the first
  // twelve. Ten could be added, but the answer stops at eighteen records.
  for (int i = 12; i < 22; ++i) angles.push_back(i + 0.3);
  angles.push_back(3);  // its first match is among the first twelve: nothing added
  portfolio = *evaluate(request(Mode::angle_portfolio, thirty, 0, angles));
  EXPECT_EQ(ids(portfolio), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));

  // Unlike the pair pool and the local angle mode, these three modes take a limit of 0 to mean no
  // records.
  for (Mode mode : {Mode::continuation, Mode::merge_angle, Mode::final})
    EXPECT_TRUE(evaluate(request(mode, local, 0))->empty());
  std::vector<Json> same = {pattern(0, 0.5, 40), pattern(1, 0.9, 40.4), pattern(2, 0.1, 80)};
  EXPECT_EQ(ids(*evaluate(request(Mode::continuation, same, 8))), (std::vector<int>{1, 2}));
  // Record 1 now has no probe score but a high plain score. The merge still puts it ahead of its
  // near twin, record 0, so the plain score counts there; the continuation ranks it by its probe
  // score of 0 and keeps record 0 instead.
  same[1]["angleProbeScore"] = 0;
  same[1]["score"] = 0.95;
  EXPECT_EQ(ids(*evaluate(request(Mode::merge_angle, same, 8))), (std::vector<int>{1, 2}));
  EXPECT_EQ(ids(*evaluate(request(Mode::continuation, same, 8))), (std::vector<int>{0, 2}));
}

// With no patterns the answer rests on the given angles: {0, 90} gives 180 alone, {180, 90} comes
// back as it was. With patterns, the angles follow their probe scores from the best down and 180
// is added at the end.
TEST(PatternPolicy, Preferred) {
  const auto numbers = [](const std::vector<Json>& values) {
    std::vector<double> out;
    for (const Json& v : values) out.push_back(v);
    return out;
  };
  EXPECT_EQ(numbers(*evaluate(request(Mode::preferred, {}, 0, {0, 90}))), (std::vector<double>{180}));
  EXPECT_EQ(numbers(*evaluate(request(Mode::preferred, {}, 0, {180, 90}))), (std::vector<double>{180, 90}));
  EXPECT_EQ(numbers(*evaluate(request(Mode::preferred, {pattern(0, 0.5, 40, 90), pattern(1, 0.7, 40, 45)}))),
            (std::vector<double>{45, 90, 180}));
  std::vector<Json> six;
  for (int i = 0; i < 6; ++i) six.push_back(pattern(i, 0.1 * (i + 1), 40, 10 * (i + 1)));
  // The weak record must not pull its group down. A mean of 0.6 and 0.05 would be 0.325 and put 60
  // behind 40, yet 60 stays first. Five groups are answered before 180, so 10, the weakest, is
  // left out.
  six.push_back(pattern(6, 0.05, 40, 60));  // joins the group of 60
  EXPECT_EQ(numbers(*evaluate(request(Mode::preferred, six))), (std::vector<double>{60, 50, 40, 30, 20, 180}));
}

TEST(PatternPolicy, FinalAndRefitPool) {
  Json only = pattern(0, 0, 40);
  only["source"] = "ANGLE16 DIRECT BASIS2";
  only["basisCount"] = 1;
  auto final_answer = *evaluate(request(Mode::final, {only}, 12));
  ASSERT_EQ(final_answer.size(), 1u);
  // The signature starts with v1 and v2. Its b1 follows the basisCount of 1, not the BASIS2 in the
  // source text.
  EXPECT_EQ(final_answer[0]["_sig"], "40,0,0,40|b1|r0|g");

  std::vector<Json> ranked;
  for (int i = 0; i < 6; ++i) {
    Json p = pattern(i, 0, 20 + 10 * i);
    p["score"] = 0.5;
    p["basisCount"] = i == 4 ? 1 : 2;
    ranked.push_back(p);
  }
  ranked[5]["source"] = "FREE GROWTH";
  // The lowest score of all shows that the growth record comes first because of its source. Record
  // 4 likewise passes records of equal score because of its single copy.
  ranked[5]["score"] = 0.1;
  // Priority: growth, single copy, then the first five two-copy records.
  EXPECT_EQ(ids(*evaluate(request(Mode::final, ranked, 3))), (std::vector<int>{5, 4, 0}));

  // The centres are 1.5 apart and count as one. The earlier record stays although the later one
  // scores higher, so near records are dropped in input order before any ranking.
  std::vector<Json> near = {pair(0, 0, 0, 1), pair(1, 0, 1.5, 2)};
  EXPECT_EQ(ids(*evaluate(request(Mode::refit_pool, near))), (std::vector<int>{0}));
  std::vector<Json> far;
  // The scores repeat 0, 1, 2 and the density equals the id. Score 2 gives 8, 5, 2 and score 1
  // gives 7, 4, with ties settled by the higher density; five records are answered.
  for (int i = 0; i < 9; ++i) far.push_back(pair(i, 0, 10.0 * i, i % 3, i));
  EXPECT_EQ(ids(*evaluate(request(Mode::refit_pool, far))), (std::vector<int>{8, 5, 2, 7, 4}));
  // Without dcx record 3 is near record 0 and is dropped. Had it been kept, records 4 to 8 would
  // all have been near it and lost.
  far[3].erase("dcx");
  EXPECT_EQ(ids(*evaluate(request(Mode::refit_pool, far))), (std::vector<int>{8, 5, 2, 7, 4}));
  // The first record is kept even without dcx, as there is nothing to compare it with. Every later
  // record is then near it, however far its own centre lies.
  std::vector<Json> blind = {pair(0, 0, 0, 1)};
  blind[0].erase("dcx");
  blind.push_back(pair(1, 0, 50, 2));
  EXPECT_EQ(ids(*evaluate(request(Mode::refit_pool, blind))), (std::vector<int>{0}));
}

// The modes that find kept records near a new one through a grid answer what comparing
// with every kept record answers.
TEST(PatternPolicy, NearnessByGridMatchesComparingEveryKeptRecord) {
  std::mt19937 random(31);
  // Whole steps times a small factor put many records close together and around the bounds: angles
  // 0.4 apart are near and 0.6 are not, centres 1.4 apart are near for both pair modes and 2.1 for
  // neither.
  std::uniform_int_distribution<int> coordinate(-12, 12);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 20; ++round) {
    std::vector<Json> pairs, patterns;
    for (int i = 0; i < 300; ++i) {
      Json p = pair(i, coordinate(random) * 0.2, coordinate(random) * 0.7, unit(random), unit(random));
      p["dcy"] = coordinate(random) * 0.7;
      // Each round takes a field from another eight or nine records, dcx where the index is odd
      // and angle where it is even, so the grid must also cope with missing coordinates.
      if (i % 37 == round) p.erase(i % 2 ? "dcx" : "angle");
      pairs.push_back(p);
      Json q = pattern(i, unit(random), coordinate(random));
      q["v2"]["dx"] = coordinate(random);
      q["basis"] = Json::array({Json::object(), {{"cx", coordinate(random) / 4.0}, {"cy", 0}}});
      patterns.push_back(q);
    }
    // A comparison with NaN is false, so negating "greater" makes a missing value near. Writing d
    // <= bound instead would make it far and change the expected answers.
    const auto nan_close = [](double d, double bound) { return !(d > bound); };
    const auto gap = [](const Json& a, const Json& b, const char* x, const char* y) {
      return std::hypot(policy_raw_number(a, x) - policy_raw_number(b, x), policy_raw_number(a, y) - policy_raw_number(b, y));
    };
    // refit_pool, each record against every kept one.
    std::vector<Json> kept;
    for (const Json& p : pairs)
      if (std::none_of(kept.begin(), kept.end(), [&](const Json& k) { return nan_close(gap(k, p, "dcx", "dcy"), 2); }))
        kept.push_back(p);
    const std::array<std::string_view, 2> keys{"score", "density"};
    // The ranking comes after the near records are gone. Sorting first would keep the best of each
    // close group instead of the earliest.
    sort_policy_by_keys(kept, keys);
    kept.resize(std::min<std::size_t>(kept.size(), 5));
    EXPECT_EQ(ids(*evaluate(request(Mode::refit_pool, pairs))), ids(kept));

    // angle_local with a large limit.
    std::vector<Json> ordered = patterns;
    // Here the ranking comes first, so the best record of a close group is the one that stays.
    sort_policy_by_probe(ordered);
    kept.clear();
    const auto vector_gap = [](const Json& a, const Json& b, const char* key) {
      const PolicyPoint u = policy_vector(a, key), v = policy_vector(b, key);
      return std::hypot(u.x - v.x, u.y - v.y);
    };
    for (const Json& p : ordered) {
      const bool close = std::any_of(kept.begin(), kept.end(), [&](const Json& k) {
        const PolicyPoint c = second_basis_centre(k), d = second_basis_centre(p);
        // Two patterns are the same only if both vectors and the second copy's centre are near.
        // The vectors have whole coordinates, so a distance of exactly 3 does occur and must count
        // as near.
        return vector_gap(k, p, "v1") <= 3 && vector_gap(k, p, "v2") <= 3 && std::hypot(c.x - d.x, c.y - d.y) <= 2;
      });
      if (!close) kept.push_back(p);
    }
    EXPECT_EQ(ids(*evaluate(request(Mode::angle_local, patterns, 4096))), ids(kept));

    // pair_pool: two passes, the first taking two pairs per 10-degree bucket.
    std::vector<Json> sorted = pairs;
    sort_policy_by_keys(sorted, keys);
    kept.clear();
    // Looks at the list as it stands at the moment of the call, so the second pass also compares
    // with everything the first one kept.
    const auto near_kept = [&](const Json& p) {
      return std::any_of(kept.begin(), kept.end(), [&](const Json& k) {
        return nan_close(std::abs(policy_raw_number(k, "angle") - policy_raw_number(p, "angle")), 0.45) &&
               nan_close(gap(k, p, "dcx", "dcy"), 1.5);
      });
    };
    std::map<std::int64_t, int> per_bucket;
    std::vector<bool> taken(sorted.size(), false);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const double angle = policy_raw_number(sorted[i], "angle");
      // A missing angle goes to bucket 0, and the test for NaN must come before the cast, which is
      // undefined for it. The angles here run from -2.4 to 2.4 and so share bucket 0 too: the
      // first pass keeps two records and the second decides on the rest.
      const auto bucket = std::isnan(angle) ? 0 : static_cast<std::int64_t>(std::floor(angle / 10 + 0.5));
      if (per_bucket[bucket] >= 2 || near_kept(sorted[i])) continue;
      kept.push_back(sorted[i]);
      taken[i] = true;
      ++per_bucket[bucket];
    }
    // The second pass drops the bucket rule but not the nearness rule, and its records follow
    // those of the first pass instead of being sorted in among them.
    for (std::size_t i = 0; i < sorted.size(); ++i)
      if (!taken[i] && !near_kept(sorted[i])) kept.push_back(sorted[i]);
    EXPECT_EQ(ids(*evaluate(request(Mode::pair_pool, pairs, 4096))), ids(kept));
  }
}

}  // namespace
}  // namespace brennholt::pattern
