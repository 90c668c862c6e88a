/*
 * Checks the three selection rules of the pattern policy on small hand-made JSON records whose
 * right answer can be worked out by eye. The builders make patterns, fit summaries and frames, and
 * the tests hand them to the policy through one helper that supplies the mode, the limit and a
 * lowered stop flag. Answers come back as a list of records or an error text, so both the choice
 * and the refusal are compared exactly. No state passes from one test to the next.
 */
#include "nesting/pattern/finite_sheet_policy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brennholt::pattern {
namespace {

// The limit defaults to 0 because the fit and frame tests pass none; the portfolio tests set it.
std::expected<std::vector<Json>, std::string> evaluate(Mode mode, std::vector<Json> list, std::size_t limit = 0) {
  const StopFlag running{false};
  return evaluate_pattern_policy({mode, std::move(list), limit, {}}, running);
}

// Keeps the answer's order, so a comparison checks ranking as well as membership; at() throws if a
// record has lost its id.
std::vector<int> ids(const std::vector<Json>& records) {
  std::vector<int> out;
  for (const Json& r : records) out.push_back(r.at("id"));
  return out;
}

// The vector differs with the id (id 0 gives dx 10, id 1 gives dx 11), so two records have equal
// vectors only if a test reuses an id.
Json pattern(int id, int copies, std::string source = "PAIR+PAIR") {
  return {{"id", id}, {"basisCount", copies}, {"source", source}, {"v1", {{"dx", 10 + id}, {"dy", 0}}}};
}

Json summary(double capacity, double count, double w, double h, double angle, double density = 0.5) {
  return {{"capacity", capacity}, {"count", count}, {"usedW", w}, {"usedH", h}, {"angle", angle}, {"density", density}};
}

Json frame(std::string slot, double angle, double count, double w, double h) {
  return {{"slot", slot}, {"angle", angle}, {"count", count}, {"usedW", w}, {"usedH", h}};
}

TEST(FiniteSheetPolicy, Portfolio) {
  const std::vector<Json> list = {pattern(0, 1), pattern(1, 2), pattern(2, 2), pattern(3, 2),
                                  pattern(4, 0, "FREE GROWTH")};
  // All five records fit the limit of 5, yet the free-growth record 4 comes before pair 3. With
  // six records and a limit of 6, below, the input order is kept.
  EXPECT_EQ(ids(*evaluate(Mode::finite_portfolio, list, 5)), (std::vector<int>{0, 1, 2, 4, 3}));
  std::vector<Json> longer = list;
  longer.push_back(pattern(5, 2));
  EXPECT_EQ(ids(*evaluate(Mode::finite_portfolio, longer, 6)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // A limit of 0 still yields the first record, while an empty list yields nothing.
  EXPECT_EQ(ids(*evaluate(Mode::finite_portfolio, {pattern(7, 2), pattern(8, 2), pattern(9, 2)}, 0)),
            (std::vector<int>{7}));
  EXPECT_TRUE(evaluate(Mode::finite_portfolio, {}, 0)->empty());
  // An equal _sig makes the two records duplicates although their vectors differ, and the earlier
  // one stays.
  Json a = pattern(0, 2), b = pattern(1, 2);
  a["_sig"] = b["_sig"] = "same";
  EXPECT_EQ(ids(*evaluate(Mode::finite_portfolio, {a, b}, 5)), (std::vector<int>{0}));
}

TEST(FiniteSheetPolicy, FitWinners) {
  // Returns the single answer record by value, so it outlives the temporary result it is read
  // from.
  const auto winners = [](std::vector<Json> list) { return evaluate(Mode::fit_winners, std::move(list))->at(0); };
  EXPECT_EQ(winners({summary(10, 10, 100, 100, 30), summary(12, 10, 100, 100, 30)}),
            (Json{{"any", 1}, {"clean", nullptr}}));
  // The second width is larger by 0.0000005, yet record 1 wins with height 80 against 90. Record 0
  // takes the clean place because −90° is a quarter turn and 30° is not.
  EXPECT_EQ(winners({summary(12, 10, 100, 90, -90), summary(12, 10, 100.0000005, 80, 30)}),
            (Json{{"any", 1}, {"clean", 0}}));
  EXPECT_EQ(winners({summary(12, 10, 100, 90, 180), summary(12, 10, 100, 90, 270, 0.6)}),
            (Json{{"any", 1}, {"clean", 1}}));
  // On a full tie the earlier index wins.
  EXPECT_EQ(winners({summary(12, 10, 100, 90, 45), summary(12, 10, 100, 90, 45)}), (Json{{"any", 0}, {"clean", nullptr}}));
  EXPECT_EQ(winners({}), (Json{{"any", nullptr}, {"clean", nullptr}}));
  Json missing = summary(1, 1, 1, 1, 0);
  missing.erase("density");
  EXPECT_EQ(evaluate(Mode::fit_winners, {missing}).error(), kInvalidFitSummary);
  // An angle given as text is refused, not converted to a number.
  Json text = summary(1, 1, 1, 1, 0);
  text["angle"] = "0";
  EXPECT_EQ(evaluate(Mode::fit_winners, {text}).error(), kInvalidFitSummary);

  EXPECT_TRUE(is_clean_angle(-90));
  EXPECT_TRUE(is_clean_angle(270));
  EXPECT_TRUE(is_clean_angle(89.9999999));
  EXPECT_FALSE(is_clean_angle(89.9));
  EXPECT_FALSE(is_clean_angle(-100));
}

TEST(FiniteSheetPolicy, FrameChoice) {
  const auto choice = [](std::vector<Json> list) { return *evaluate(Mode::frame_choice, std::move(list)); };
  EXPECT_TRUE(choice({}).empty());
  EXPECT_EQ(choice({frame("clean", 0, 5, 10, 10)}), (std::vector<Json>{{{"slot", "clean"}}}));
  EXPECT_EQ(choice({frame("any", 30, 5, 10, 10)}), (std::vector<Json>{{{"slot", "any"}}}));
  // An "any" frame already at a quarter turn is taken without comparison, even with 1 part against
  // 9.
  EXPECT_EQ(choice({frame("any", 90, 1, 10, 10), frame("clean", 0, 9, 1, 1)}), (std::vector<Json>{{{"slot", "any"}}}));
  // At a skew angle the part count decides first: 6 beats 5 although the frame measures 10 × 10
  // against 1 × 1.
  EXPECT_EQ(choice({frame("any", 30, 6, 10, 10), frame("clean", 0, 5, 1, 1)}),
            (std::vector<Json>{{{"slot", "any"}, {"smartFrameGain", "more-parts"}}}));
  EXPECT_EQ(choice({frame("any", 30, 5, 10, 10), frame("clean", 0, 6, 1, 1)}),
            (std::vector<Json>{{{"slot", "clean"}, {"smartFrameRejected", true}}}));

  // Equal counts leave the size to decide: (1000 − 996) / 1000 = 0.004 stays below the threshold
  // 0.005, so the clean frame is kept and the rejected gain is recorded. A width of 990 gives 0.01
  // and wins.
  const Json small_gain = choice({frame("any", 30, 5, 996, 1), frame("clean", 0, 5, 1000, 1)}).at(0);
  EXPECT_EQ(small_gain["slot"], "clean");
  EXPECT_EQ(small_gain["smartFrameRejected"], true);
  EXPECT_EQ(small_gain["smartFrameAltAngle"], 30.0);
  EXPECT_NEAR(small_gain["smartFrameAltGain"].get<double>(), 0.004, 1e-12);
  EXPECT_EQ(small_gain["smartFrameThreshold"], 0.005);
  const Json large_gain = choice({frame("any", 30, 5, 990, 1), frame("clean", 0, 5, 1000, 1)}).at(0);
  EXPECT_EQ(large_gain["slot"], "any");
  EXPECT_NEAR(large_gain["smartFrameGain"].get<double>(), 0.01, 1e-12);
  // Without a measured width no gain can be worked out; it counts as 0 and the clean frame stays.
  Json unmeasured = frame("clean", 0, 5, 1, 1);
  unmeasured.erase("usedW");
  EXPECT_EQ(choice({frame("any", 30, 5, 990, 1), unmeasured}).at(0)["smartFrameAltGain"], 0.0);

  EXPECT_EQ(evaluate(Mode::frame_choice, {frame("any", 0, 1, 1, 1), frame("any", 0, 1, 1, 1), frame("clean", 0, 1, 1, 1)})
                .error(),
            kInvalidFrameChoice);
  EXPECT_EQ(evaluate(Mode::frame_choice, {frame("Any", 0, 1, 1, 1)}).error(), kInvalidFrameChoice);
  EXPECT_EQ(evaluate(Mode::frame_choice, {Json{{"angle", 0}}}).error(), kInvalidFrameChoice);
}

}  // namespace
}  // namespace brennholt::pattern
