/*
 * Checks which samples the shortlist keeps and in what order, by offering hand-placed samples and
 * reading back their x coordinates. The x values therefore serve as labels and differ within a
 * list. Most samples are colliding ones, which leaves the loss alone to rank them, and the
 * distance of 1 makes it plain which of them are similar.
 */
#include "tivver/sample/sample_shortlist.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tivver::sample {
namespace {

using eval::EvaluatedSample;
using eval::SampleEval;

EvaluatedSample at(float x, float y, float loss, float rotation = 0.0f) {
  return {{rotation, {x, y}}, SampleEval::colliding(loss)};
}

std::vector<float> xs(const SampleShortlist& list) {
  std::vector<float> result;
  for (const EvaluatedSample& e : list.entries()) result.push_back(e.dt.translation.x);
  return result;
}

// Capacity 3, uniqueness distance 1.
SampleShortlist shortlist() { return SampleShortlist(3, 1.0f); }

// The losses run from 1 to 5. After three offers the list is full with a bound of 3, so the
// samples with losses 4 and 5 are turned away.
TEST(SampleShortlist, KeepsTheBestDistinctSamples) {
  SampleShortlist list = shortlist();
  EXPECT_EQ(list.bound().kind, eval::SampleEvalKind::refused);
  for (int k = 0; k < 5; ++k) list.offer(at(10.0f * static_cast<float>(k), 0, 1.0f + static_cast<float>(k)));
  EXPECT_EQ(xs(list), (std::vector<float>{0, 10, 20}));
  EXPECT_EQ(list.bound().loss, 3.0f);

  list.offer(at(50, 0, 0.5f));  // better than all: the worst goes
  EXPECT_EQ(xs(list), (std::vector<float>{50, 0, 10}));
}

TEST(SampleShortlist, DropsWhatIsNotBetterThanTheBound) {
  SampleShortlist list = shortlist();
  list.offer(at(0, 0, 1));
  list.offer(at(10, 0, 2));
  list.offer(at(20, 0, 3));
  list.offer(at(30, 0, 3.0000002f));  // equal to the worst within the tolerance
  list.offer({{0, {40, 0}}, SampleEval::refused()});
  EXPECT_EQ(xs(list), (std::vector<float>{0, 10, 20}));

  // A refused sample is dropped even while the list has room and its own bound is refused.
  SampleShortlist open = shortlist();
  open.offer({{0, {40, 0}}, SampleEval::refused()});
  EXPECT_TRUE(open.empty());
}

TEST(SampleShortlist, SimilarSamplesReplaceOnlyWorseOnes) {
  SampleShortlist list = shortlist();
  list.offer(at(0, 0, 1));
  list.offer(at(0.5f, 0.5f, 2));  // similar to a better entry, list not full: dropped
  EXPECT_EQ(xs(list), (std::vector<float>{0}));
  list.offer(at(-0.5f, 0, 1.0000001f));  // similar and equal: dropped
  EXPECT_EQ(xs(list), (std::vector<float>{0}));

  SampleShortlist worse = shortlist();
  worse.offer(at(0, 0, 5));
  worse.offer(at(1.5f, 0, 6));
  worse.offer(at(10, 0, 7));
  // The new sample lies 0.8 from the first entry and 0.7 from the second, which are 1.5 apart and
  // so were both kept. One offer removes the two, and the full list shrinks from three entries to
  // two.
  worse.offer(at(0.8f, 0, 1));  // similar to the first two, better than both
  EXPECT_EQ(xs(worse), (std::vector<float>{0.8f, 10}));
}

TEST(SampleShortlist, SimilarityIsStrictAndComparesAnglesAsTheyAre) {
  const float two_pi = 2 * std::numbers::pi_v<float>;
  struct Case {
    const char* name;
    float first_rotation;
    EvaluatedSample second;
    std::size_t kept;
  };
  // Both samples of a case have loss 1, so a similar second one is dropped and the number kept
  // tells whether they were similar. Only whole turns are removed: 0.001 and a full turn plus
  // 0.001 agree, while 0.001 and a full turn less 0.001 stay almost a full turn apart.
  const Case cases[] = {
      {"exactly the distance apart in x", 0, at(1, 0, 1), 2},
      {"within the distance", 0, at(0.999f, 0.999f, 1), 1},
      {"a degree apart", 0, at(0, 0, 1, 0.017453292f), 2},
      {"under a degree apart", 0, at(0, 0, 1, 0.017f), 1},
      {"either side of no turn", 0.001f, at(0, 0, 1, two_pi - 0.001f), 2},
      {"a full turn apart", 0.001f, at(0, 0, 1, two_pi + 0.001f), 1},
  };
  for (const Case& c : cases) {
    SampleShortlist list = shortlist();
    list.offer(at(0, 0, 1, c.first_rotation));
    list.offer(c.second);
    EXPECT_EQ(list.entries().size(), c.kept) << c.name;
  }
}

TEST(SampleShortlist, EqualSamplesGoAfterTheEntriesEqualToThem) {
  // With a capacity of 4 nothing is pushed out, so the result shows the ordering alone. The clear
  // sample leads despite its loss of 100.
  SampleShortlist list(4, 1.0f);
  list.offer(at(0, 0, 1));
  list.offer(at(10, 0, 3));
  list.offer(at(20, 0, 1.0000001f));  // equal to the first
  list.offer({{0, {30, 0}}, SampleEval::clear(100)});
  EXPECT_EQ(xs(list), (std::vector<float>{30, 0, 20, 10}));
}

}  // namespace
}  // namespace tivver::sample
