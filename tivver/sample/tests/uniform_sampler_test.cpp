/*
 * Checks the uniform sampler from its angles to its draws. An item's orientations give a list of
 * angles, each angle with room gives a window of allowed translations, and a draw picks a window
 * and then a point in it. Windows are compared with ranges worked out by hand for boxes centred on
 * the origin, and the draws are checked by counting. The last tests cover the two drawing
 * functions, including how they treat an empty range.
 */
#include "tivver/sample/uniform_sampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "../../quantify/tests/placement_fixtures.hpp"
#include "tivver/sample/uniform_draw.hpp"

namespace tivver::sample {
namespace {

using testing::angles;
using testing::box_item;
using testing::continuous;

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
const geometry::Rect kContainer{0, 0, 20, 10};

TEST(SampleAngles, FixedContinuousAndListed) {
  EXPECT_EQ(sample_angles({}), std::vector<float>{0.0f});
  // Sixteen steps of an eighth of pi make one full turn. The last angle is 15/8 of pi, so the full
  // turn does not repeat angle 0.
  const std::vector<float> all = sample_angles(continuous());
  ASSERT_EQ(all.size(), 16u);
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_FLOAT_EQ(all[k], static_cast<float>(k) * std::numbers::pi_v<float> / 8) << k;
  }
  // Listed angles come back in the order given, duplicates included.
  EXPECT_EQ(sample_angles(angles({3.0f, 0.0f, 3.0f})), (std::vector<float>{3.0f, 0.0f, 3.0f}));
}

TEST(UniformSampler, WindowsKeepTheRotatedBoxInsideTheContainer) {
  // A 4 x 2 box centred on the origin.
  const auto sampler = UniformSampler::create(kContainer, box_item(0, 4, 2, angles({0, kHalfPi})), kContainer);
  ASSERT_TRUE(sampler);
  ASSERT_EQ(sampler->windows().size(), 2u);
  const OrientationWindow& flat = sampler->windows()[0];
  EXPECT_EQ(flat.rotation, 0.0f);
  // Half the box is 2 by 1, so the centre may run from 2 to 20 - 2 = 18 in x and from 1 to 10 - 1
  // = 9 in y.
  EXPECT_EQ((std::array{flat.x_lo, flat.x_hi, flat.y_lo, flat.y_hi}), (std::array{2.0f, 18.0f, 1.0f, 9.0f}));
  const OrientationWindow& upright = sampler->windows()[1];
  EXPECT_EQ(upright.rotation, kHalfPi);
  // The quarter turn swaps the half sizes to 1 by 2. These checks need a tolerance because the
  // cosine of a float quarter turn is not exactly zero.
  EXPECT_NEAR(upright.x_lo, 1, 1e-6);
  EXPECT_NEAR(upright.x_hi, 19, 1e-5);
  EXPECT_NEAR(upright.y_lo, 2, 1e-6);
  EXPECT_NEAR(upright.y_hi, 8, 1e-5);

  // A sample box around a placement narrows the ranges; the container still bounds them.
  const auto focussed =
      UniformSampler::create({0.5f, 3, 4, 5}, box_item(0, 4, 2), kContainer);
  ASSERT_TRUE(focussed);
  const OrientationWindow& w = focussed->windows()[0];
  // The sample box spans 0.5 to 4 in x and 3 to 5 in y. Only its left side lies outside the
  // container's window, so 0.5 rises to 2 and the other limits stay.
  EXPECT_EQ((std::array{w.x_lo, w.x_hi, w.y_lo, w.y_hi}), (std::array{2.0f, 4.0f, 3.0f, 5.0f}));
}

TEST(UniformSampler, NoRoomNoSampler) {
  struct Case {
    const char* name;
    layout::Item item;
    bool sampler;
  };
  // The 12 x 11 box is at least 11 high however it is turned. The 2 x 10 box leaves the centre a
  // single height, y = 5, and a range of zero length counts as no room.
  const Case cases[] = {
      {"taller than the strip, fixed", box_item(0, 2, 12), false},
      {"taller than the strip in every orientation", box_item(0, 12, 11, continuous()), false},
      {"taller in every listed orientation", box_item(0, 11, 2, angles({kHalfPi, -kHalfPi})), false},
      {"fits when turned", box_item(0, 2, 12, continuous()), true},
      {"exactly the strip's height leaves no range", box_item(0, 2, 10), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UniformSampler::create(kContainer, c.item, kContainer).has_value(), c.sampler) << c.name;
  }
  // A turned 2 x 12 box fits only near a quarter turn.
  const auto turned = UniformSampler::create(kContainer, box_item(0, 2, 12, continuous()), kContainer);
  for (const OrientationWindow& w : turned->windows()) {
    // The remainder by pi folds both halves of the turn together. At pi/4 the box is about 9.9
    // high and just fits, while at pi/8 it is about 11.9 high and does not, so the farthest angle
    // kept lies pi/4, about 0.785, from the quarter turn.
    EXPECT_NEAR(std::fabs(std::fmod(w.rotation, std::numbers::pi_v<float>) - kHalfPi), 0, 0.8f);
  }
}

TEST(UniformSampler, DrawsCoverTheWindowsUniformlyAndRepeatWithTheSeed) {
  const auto sampler = UniformSampler::create(kContainer, box_item(0, 4, 2, continuous()), kContainer);
  ASSERT_TRUE(sampler);
  ASSERT_EQ(sampler->windows().size(), 16u);
  auto generator = Xoshiro256PlusPlus::from_seed(5);
  std::map<float, int> per_angle;
  const int draws = 16000;
  for (int i = 0; i < draws; ++i) {
    const geometry::DTransformation dt = sampler->sample(generator);
    ++per_angle[dt.rotation];
    const auto& windows = sampler->windows();
    const auto window = std::find_if(windows.begin(), windows.end(),
                                     [&](const OrientationWindow& w) { return w.rotation == dt.rotation; });
    // The iterator is dereferenced below, so a missing window must end the test here.
    ASSERT_NE(window, windows.end());
    EXPECT_GE(dt.translation.x, window->x_lo);
    EXPECT_LT(dt.translation.x, window->x_hi);
    EXPECT_GE(dt.translation.y, window->y_lo);
    EXPECT_LT(dt.translation.y, window->y_hi);
  }
  EXPECT_EQ(per_angle.size(), 16u);
  // Orientations are equally likely however large their windows are, which gives 16000 / 16 = 1000
  // draws each.
  for (const auto& [angle, count] : per_angle) EXPECT_NEAR(count, draws / 16, 150) << angle;

  auto a = Xoshiro256PlusPlus::from_seed(9);
  auto b = Xoshiro256PlusPlus::from_seed(9);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sampler->sample(a), sampler->sample(b));
}

TEST(UniformDraw, StaysInTheHalfOpenRange) {
  auto generator = Xoshiro256PlusPlus::from_seed(1);
  const float lo = 1.0f;
  // No float lies between the two limits, so the lower one is the only valid result. A draw that
  // rounded up would return the excluded upper limit.
  const float hi = std::nextafter(1.0f, 2.0f);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(uniform_float(generator, lo, hi), lo);
  std::array<int, 3> counts{};
  for (int i = 0; i < 30000; ++i) ++counts[uniform_below(generator, 3)];
  // Three equally likely values share 30000 draws, 10000 each.
  for (int count : counts) EXPECT_NEAR(count, 10000, 400);
}

// An empty range ends the process with code 101 and a message instead of returning a value, so
// callers must rule it out first. Each statement runs in a child process, which lets the test
// itself carry on.
TEST(UniformDrawDeathTest, EmptyRangesAreFatal) {
  auto generator = Xoshiro256PlusPlus::from_seed(1);
  EXPECT_EXIT(uniform_float(generator, 2.0f, 2.0f), ::testing::ExitedWithCode(101), "empty");
  EXPECT_EXIT(uniform_below(generator, 0), ::testing::ExitedWithCode(101), "empty");
}

}  // namespace
}  // namespace tivver::sample
