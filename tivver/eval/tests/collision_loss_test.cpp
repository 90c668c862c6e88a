/*
 * Checks how the overlap with one hazard is turned into loss: quantify_overlap adds the weighted
 * overlap to running_loss and returns true once the sum passes loss_bound. The function scene()
 * places two overlapping items, builds a tracker from that layout and raises its weights.
 * Scene::candidate then moves a copy of the first item to a sample and wraps it in a CollisionLoss
 * that points back into the scene. The tests set a starting loss or a bound on that state and
 * compare the scalar form, and AVX2 where the processor has it, with the overlap proxies or with
 * each other.
 */
#include "tivver/eval/collision_loss.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "../../quantify/tests/placement_fixtures.hpp"
#include "tivver/quantify/overlap_proxy.hpp"

namespace tivver::eval {
namespace {

using collision_detection::HazardEntity;
using layout::PlacedItemKey;
using quantify::ProxyForm;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The vector form joins the list only when the processor can run it; on other machines the tests
// still cover the scalar form.
std::vector<ProxyForm> available_forms() {
  std::vector<ProxyForm> forms{ProxyForm::scalar};
  if (quantify::avx2_supported()) forms.push_back(ProxyForm::avx2);
  return forms;
}

const char* name(ProxyForm form) { return form == ProxyForm::avx2 ? "avx2" : "scalar"; }

// A star-shaped outline around the origin: simple by construction, with many poles.
geometry::SimplePolygon random_star(std::mt19937& random) {
  // At least 6 vertices at evenly rising angles keep each step at 60 degrees or less. The outline
  // therefore goes around the origin exactly once, whatever radii between 2 and 5 are drawn.
  const int n = std::uniform_int_distribution<int>(6, 30)(random);
  std::uniform_real_distribution<float> radius(2.0f, 5.0f);
  std::vector<geometry::Point> points;
  for (int k = 0; k < n; ++k) {
    const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
    const float r = radius(random);
    points.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return testing::with_surrogate(testing::polygon(std::move(points)));
}

// A moving item and another item, both placed, with the tracker of their layout.
struct Scene {
  layout::SPProblem problem;
  PlacedItemKey moving;
  PlacedItemKey other;
  quantify::CollisionTracker tracker;
  // Storage behind candidate_poles. Each call of candidate() refills it, so a state made earlier
  // then sees the poles of the newest sample; use a state before asking for one at another
  // placement.
  quantify::PoleArrays poles;

  HazardEntity other_hazard() const {
    const auto& placed = problem.layout().placed_item(other);
    return HazardEntity::placed_item(placed.item_id, placed.dt, other);
  }

  // The moving item's shape at the sample, and a state over it.
  std::pair<geometry::SimplePolygon, CollisionLoss> candidate(const geometry::DTransformation& dt) {
    // The moving item is item 0 because scene() lists it first in the instance.
    const auto& reference = *problem.instance().item(0).shape_cd;
    geometry::SimplePolygon shape =
        geometry::transform_clone(reference, geometry::transformation_from_dt(dt));
    // The poles come from the transformed shape, not the reference, since they must lie in layout
    // coordinates like the other item's.
    poles.assign(shape.surrogate().poles);
    CollisionLoss state;
    state.layout = &problem.layout();
    state.tracker = &tracker;
    state.item_index = tracker.index_of(moving);
    state.candidate_poles = &poles;
    state.container_box = problem.layout().container().outer_cd->bbox();
    return {std::move(shape), state};
  }
};

// The two items overlap where they stand, so the tracker's weights of the pair grow.
Scene scene(geometry::SimplePolygon moving, geometry::SimplePolygon other, int weight_rounds) {
  layout::SPProblem problem(testing::instance(
      {{testing::item(0, std::move(moving)), 10}, {testing::item(1, std::move(other)), 10}},
      testing::strip(100, 200)));
  // The two placements are one unit apart. For the 2 x 2 squares the second covers x 50 to 52 and
  // y 49 to 51, well into the first around (50, 50).
  const PlacedItemKey m = problem.place_item(0, {0.3f, {50, 50}});
  const PlacedItemKey o = problem.place_item(1, {0, {51, 50}});
  auto tracker = quantify::CollisionTracker::from_layout(problem.layout());
  // With weight_rounds at 0 the tracker keeps the weights from_layout gave it.
  for (int i = 0; i < weight_rounds; ++i) tracker.adjust_weights();
  return {std::move(problem), m, o, std::move(tracker), {}};
}

Scene square_scene() {
  return scene(testing::with_surrogate(testing::rectangle(-1, -1, 1, 1)),
               testing::with_surrogate(testing::rectangle(-1, -1, 1, 1)), 2);
}

TEST(CollisionLoss, AddsTheWeightedProxyWithoutABound) {
  Scene s = square_scene();
  const std::size_t i = s.tracker.index_of(s.moving), j = s.tracker.index_of(s.other);
  const float weight = s.tracker.pair_entry(i, j).weight;
  // A weight of exactly 1 would hide a missing multiplication, so the test insists on more.
  ASSERT_GT(weight, 1.0f);
  for (ProxyForm form : available_forms()) {
    auto [shape, state] = s.candidate({0, {51.5f, 50.5f}});
    // Starting from 0.5 instead of zero shows that the call adds to the loss of earlier hazards
    // and does not overwrite it.
    state.running_loss = 0.5f;
    EXPECT_FALSE(quantify_overlap(form, state, shape, s.other_hazard())) << name(form);
    const float expected =
        0.5f + weight * quantify::pole_overlap_proxy(*s.problem.layout().placed_item(s.other).shape, shape);
    EXPECT_NEAR(state.running_loss, expected, 1e-6f * expected) << name(form);
    if (form == ProxyForm::scalar) {
      // The scalar form must match the proxy bit for bit, while the vector form may sum in another
      // order and gets a relative tolerance of 1e-6.
      EXPECT_EQ(state.running_loss, expected);
    }
  }
}

// Weights that grew without end (an item that fits nowhere in a narrowed strip) drive the
// loss to infinity; a search without a bound must still take the sample, or the separation
// worker finds no placement for the item where it stands.
TEST(CollisionLoss, AnInfiniteLossIsNotRefusedWithoutABound) {
  Scene s = square_scene();
  for (ProxyForm form : available_forms()) {
    auto [shape, state] = s.candidate({0, {51.5f, 50.5f}});
    // Infinity plus a finite overlap is still infinity, so the call must return false without any
    // help from the size of the sum.
    state.running_loss = kInfinity;
    EXPECT_FALSE(quantify_overlap(form, state, shape, s.other_hazard())) << name(form);
    EXPECT_EQ(state.running_loss, kInfinity) << name(form);
  }
}

// The two kinds of hazard leave different losses behind on refusal. For an item the running loss
// is still 0, as nothing was added; for the exterior it already holds the full weighted overlap.
TEST(CollisionLoss, ZeroBoundRefusesItemsAtOnceAndExteriorsAfterAdding) {
  Scene s = square_scene();
  for (ProxyForm form : available_forms()) {
    auto [shape, state] = s.candidate({0, {51.5f, 50.5f}});
    state.loss_bound = 0.0f;
    EXPECT_TRUE(quantify_overlap(form, state, shape, s.other_hazard())) << name(form);
    EXPECT_EQ(state.running_loss, 0.0f) << name(form);

    // At x = 199.5 the square covers 198.5 to 200.5 and so sticks out 0.5 past the right side of
    // the strip, which is 200 wide.
    auto [outside, exterior_state] = s.candidate({0, {199.5f, 50}});
    exterior_state.loss_bound = 0.0f;
    EXPECT_TRUE(quantify_overlap(form, exterior_state, outside, HazardEntity::exterior()));
    const float expected = quantify::exterior_overlap_proxy(outside, exterior_state.container_box) *
                           s.tracker.exterior_entry(exterior_state.item_index).weight;
    EXPECT_EQ(exterior_state.running_loss, expected) << name(form);
  }
}

TEST(CollisionLoss, ReachingTheBoundExactlyIsNotPassingIt) {
  Scene s = square_scene();
  for (ProxyForm form : available_forms()) {
    for (const HazardEntity& hazard : {s.other_hazard(), HazardEntity::exterior()}) {
      // Each hazard gets a placement that really overlaps it: across the right side for the
      // exterior, onto the other square for the item.
      const geometry::DTransformation dt{0, {hazard == HazardEntity::exterior() ? 199.5f : 51.5f, 50}};
      auto [shape, probe] = s.candidate(dt);
      quantify_overlap(form, probe, shape, hazard);
      auto [same, state] = s.candidate(dt);
      // The bound is the loss the same form has just produced for the same placement, so the sum
      // meets it exactly, without rounding between forms. Refusal needs a loss strictly above the
      // bound.
      state.loss_bound = probe.running_loss;
      EXPECT_FALSE(quantify_overlap(form, state, same, hazard)) << name(form);
      EXPECT_EQ(state.running_loss, state.loss_bound) << name(form);
    }
  }
}

// The vector form against the plain loop: random pairs of outlines at random placements,
// weighed against bounds around the loss they produce; both must refuse the same candidates.
TEST(CollisionLoss, Avx2AndScalarAgreeOnEveryRefusal) {
  if (!quantify::avx2_supported()) GTEST_SKIP() << "the processor has no AVX2";
  // The fixed seed repeats the same sequence on each run, so a failing pair and sample can be
  // found again.
  std::mt19937 random(2024);
  std::vector<geometry::SimplePolygon> shapes;
  for (int k = 0; k < 10; ++k) shapes.push_back(random_star(random));
  std::uniform_int_distribution<std::size_t> pick(0, shapes.size() - 1);
  // Offsets are taken from (51, 50), where the other item stands. Outlines reach at most 5 from
  // their origin, so offsets up to 9 on both axes give deep overlaps as well as pairs that are
  // apart.
  std::uniform_real_distribution<float> offset(-9.0f, 9.0f);
  std::uniform_real_distribution<float> angle(0.0f, 6.2831855f);
  std::uniform_real_distribution<float> start_share(0.0f, 1.0f);
  // The factors 0.99 and 1.01 press close to the loss from both sides. Exactly 1 is left out,
  // because there a rounding difference between the two forms could decide the answer.
  const float bound_factors[] = {0.0f, 0.3f, 0.9f, 0.99f, 1.01f, 1.1f, 3.0f, kInfinity};

  std::size_t compared = 0, refused = 0;
  for (int pair = 0; pair < 40; ++pair) {
    Scene s = scene(shapes[pick(random)], shapes[pick(random)], pair % 4);
    for (int sample = 0; sample < 25; ++sample) {
      const geometry::DTransformation dt{angle(random), {51 + offset(random), 50 + offset(random)}};
      auto [probe_shape, probe] = s.candidate(dt);
      quantify_overlap_scalar(probe, probe_shape, s.other_hazard());
      const float value = probe.running_loss;
      for (const float factor : bound_factors) {
        // A running loss from earlier hazards, and a bound that leaves factor x value for this one.
        const float start = start_share(random);
        // With start 0.5 and value 2, factor 0.9 gives a bound of 2.3, below the total of 2.5, so
        // the sample is refused; factor 1.1 gives 2.7 and it passes. Infinity is handled apart
        // because infinity times a value of 0 would be NaN.
        const float bound = factor == kInfinity ? kInfinity : start + factor * value;
        auto [shape, scalar] = s.candidate(dt);
        scalar.loss_bound = bound;
        scalar.running_loss = start;
        // Copied before either call, so both forms begin with the same loss, bound and poles.
        CollisionLoss vector = scalar;
        const bool scalar_refuses = quantify_overlap_scalar(scalar, shape, s.other_hazard());
        const bool vector_refuses = quantify_overlap_avx2(vector, shape, s.other_hazard());
        ++compared;
        refused += scalar_refuses ? 1 : 0;
        ASSERT_EQ(scalar_refuses, vector_refuses)
            << "pair " << pair << " sample " << sample << " loss " << start << " + " << value
            << " bound " << bound;
        // Losses are compared only for accepted samples: a form that refuses may stop at a partial
        // sum, and the two need not stop at the same one.
        if (!scalar_refuses) {
          EXPECT_NEAR(vector.running_loss, scalar.running_loss, 1e-5f * scalar.running_loss);
        }
      }
    }
  }
  // Guards the test itself. Of the 40 * 25 * 8 = 8000 comparisons, more than 2000 and fewer than
  // 6000 must be refusals, so agreement cannot come from one answer dominating.
  EXPECT_GT(refused, compared / 4);
  EXPECT_LT(refused, compared * 3 / 4);
}

TEST(CollisionLossDeathTest, OtherHazardKindsAreUnsupported) {
  Scene s = square_scene();
  for (ProxyForm form : available_forms()) {
    auto [shape, state] = s.candidate({0, {20, 20}});
    // The statement runs in a child process, which must end with code 101 and print the message;
    // the test process itself carries on.
    EXPECT_EXIT(quantify_overlap(form, state, shape, HazardEntity::hole(0)),
                ::testing::ExitedWithCode(101), "unsupported hazard entity");
  }
}

}  // namespace
}  // namespace tivver::eval
