/*
 * Checks the search for the lattice shift, or phase, that places the most copies of a pattern on a
 * sheet. The tests start from one small grid whose capacity can be counted by hand and change a
 * field or two to show each refusal, edge case or tie. A request either names its phases, asks for
 * an even grid of them, or refines around a centre, and these ways exclude one another. The result
 * carries the sheet's capacity as well as the number of copies actually needed.
 */
#include "nesting/pattern/pattern_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace brennholt::pattern {
namespace {

using models::pattern_fit::Basis;
using models::pattern_fit::RefinementBase;

// A 10 × 10 part on a lattice of 10-pixel steps, one copy per cell centred 5 pixels right
// of and below its lattice point, on a 100 × 50 sheet.
FitRequest grid_request() {
  // The sheet holds 10 columns of 5, so the capacity is 50 as long as the phase is 0; a shifted
  // lattice loses a column or a row.
  FitRequest r;
  r.part_w = r.part_h = 10;
  r.family_count = 1000;
  r.sheet_w = 100;
  r.sheet_h = 50;
  r.v1 = {10, 0};
  r.v2 = {0, 10};
  // Centre, angle and box size, with no tighter bounds. Where bounds are given, they are measured
  // from the centre.
  r.basis = {Basis{5, 5, 0, 10, 10, std::nullopt}};
  r.phase_grid = 2;
  return r;
}

std::string error_of(FitRequest r) {
  const StopFlag running{false};
  auto result = fit_pattern_phases(std::move(r), running);
  return result ? std::string("ok") : result.error();
}

FitResult fit(FitRequest r) {
  const StopFlag running{false};
  auto result = fit_pattern_phases(std::move(r), running);
  EXPECT_TRUE(result) << result.error();
  return *result;
}

TEST(PatternFit, PhasePlans) {
  const auto with = [](auto change) {
    FitRequest r = grid_request();
    change(r);
    return r;
  };
  struct Case {
    FitRequest request;
    std::string_view expected;
  };
  const Case cases[] = {
      {with([](FitRequest& r) { r.phase_grid = 1; }), kInvalidPhasePlan},
      {with([](FitRequest& r) { r.phase_grid = 33; }), kInvalidPhasePlan},
      {with([](FitRequest& r) { r.phases = {{0, 0}}; }), kInvalidPhasePlan},
      {with([](FitRequest& r) { r.phase_center = {{1, 0}}, r.refinement_base = RefinementBase{}; }), kInvalidPhaseCenter},
      {with([](FitRequest& r) { r.phase_center = {{0.5, 0}}; }), kInvalidPhaseCenter},
      {with([](FitRequest& r) { r.refinement_base = RefinementBase{}; }), kMissingPhaseCenter},
      {with([](FitRequest& r) { r.phase_grid.reset(), r.phase_center = {{0, 0}}; }), kMissingPhaseGrid},
      {with([](FitRequest& r) { r.phase_grid.reset(); }), kInvalidFitDimensions},
      {with([](FitRequest& r) { r.phase_grid.reset(), r.phases = {{0, 1}}; }), kInvalidPhase},
      {with([](FitRequest& r) { r.phase_center = {{0, 0}}, r.refinement_base = RefinementBase{100001, 0, 0, 0}; }),
       kInvalidRefinementBase},
      {with([](FitRequest& r) { r.sheet_w = 0; }), kInvalidFitDimensions},
      {with([](FitRequest& r) { r.family_count = 100001; }), kInvalidFitDimensions},
      {with([](FitRequest& r) { r.basis.clear(); }), kInvalidFitDimensions},
      {with([](FitRequest& r) { r.v2.y = NAN; }), kInvalidFitVector},
      {with([](FitRequest& r) { r.basis[0].w = 0; }), kInvalidFitBasis},
      {with([](FitRequest& r) { r.basis[0].bounds = {{-8, -5, 5, 5}}; }), kInvalidOccupiedBounds},
      {with([](FitRequest& r) { r.basis[0].bounds = {{1, -5, 1, 5}}; }), kInvalidOccupiedBounds},
      // 1024 phases × 2 copies × 321² lattice points.
      {with([](FitRequest& r) { r.phase_grid = 32, r.sheet_w = r.sheet_h = 1e6, r.basis.push_back(r.basis[0]); }),
       kPhaseSearchExceeded},
  };
  // The last case has 1024 · 2 · 103,041 = 211,027,968 placements to try. It is refused before the
  // search, so this test stays fast.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.request), c.expected);
  StopFlag stop{true};
  EXPECT_EQ(fit_pattern_phases(grid_request(), stop).error(), kPatternStopped);

  FitRequest refine = grid_request();
  refine.phase_grid = 4;
  refine.phase_center = {{0.99, 0}};
  refine.refinement_base = RefinementBase{};
  const auto phases = fit_phase_plan(refine).value();
  // The offsets run from −2 to 2 sixteenths on both axes; 5 · 5 points without the centre itself
  // make 24.
  ASSERT_EQ(phases.size(), 24u);
  EXPECT_NEAR(phases.back().fu, 0.115, 1e-12);  // 0.99 + 2/16 wraps
  EXPECT_NEAR(phases.front().fu, 0.99 - 2.0 / 16, 1e-12);
  // 0 − 0.125 falls below the range and wraps to 0.875, since phases stay in 0 up to but not
  // including 1.
  EXPECT_NEAR(phases.front().fv, 1 - 2.0 / 16, 1e-12);
  EXPECT_EQ(fit_phase_plan(grid_request()).value().size(), 4u);
}

TEST(PatternFit, CountsCopiesOnTheSheet) {
  FitResult grid = fit(grid_request());
  EXPECT_EQ(grid.capacity, 50u);  // copies touching the sheet's edges fit
  EXPECT_EQ(grid.count, 50u);
  EXPECT_EQ(grid.phase_index, 0u);
  EXPECT_EQ(grid.used_w, 100.0);
  EXPECT_EQ(grid.used_h, 50.0);
  ASSERT_TRUE(grid.phase_fu.has_value());
  EXPECT_EQ(grid.placed.front().x, 0.0);
  EXPECT_EQ(grid.placed.front().cx, 5.0);
  EXPECT_FALSE(grid.refinement_accepted.has_value());
  // Strictly rising by x and then y, so two copies in the same place would fail as well.
  for (std::size_t i = 1; i < grid.placed.size(); ++i)
    EXPECT_TRUE(grid.placed[i - 1].x < grid.placed[i].x ||
                (grid.placed[i - 1].x == grid.placed[i].x && grid.placed[i - 1].y < grid.placed[i].y));

  FitRequest none = grid_request();
  // Needing no copies is valid: the capacity is still worked out, but nothing is placed or used.
  none.family_count = 0;
  FitResult empty = fit(none);
  EXPECT_EQ(empty.count, 0u);
  EXPECT_TRUE(empty.placed.empty());
  EXPECT_EQ(empty.capacity, 50u);
  EXPECT_EQ(empty.used_w, 0.0);

  FitRequest twice = grid_request();
  twice.basis.push_back(twice.basis[0]);  // the same centre and angle: one copy
  twice.family_count = 7;
  FitResult kept = fit(twice);
  EXPECT_EQ(kept.capacity, 50u);
  EXPECT_EQ(kept.count, 7u);
  EXPECT_EQ(kept.used_w, 20.0);  // the first seven by x, then y: a column of five and two more
  EXPECT_EQ(kept.used_h, 50.0);

  // A sheet a millionth short still takes the copies touching its edge; two millionths do not.
  FitRequest tight = grid_request();
  tight.sheet_w = 100 - 0.0000009;
  EXPECT_EQ(fit(tight).capacity, 50u);
  tight.sheet_w = 100 - 0.000002;
  // The tenth column no longer fits, which leaves 9 · 5 copies.
  EXPECT_EQ(fit(tight).capacity, 45u);

  // Explicit phases: the first of equal results wins and no phase numbers are written.
  FitRequest listed = grid_request();
  listed.phase_grid.reset();
  // Shifting by half or a quarter of a step leaves room for only nine whole columns, 45 copies.
  // The unshifted phase holds 50, so index 1 is expected.
  listed.phases = {{0.5, 0}, {0, 0}, {0.25, 0}};
  FitResult first = fit(listed);
  EXPECT_EQ(first.phase_index, 1u);
  EXPECT_FALSE(first.phase_fu.has_value());

  // Tight bounds let copies overlap the sheet edge with their empty margins.
  FitRequest bounded = grid_request();
  bounded.sheet_w = 98;
  EXPECT_EQ(fit(bounded).capacity, 45u);
  // The solid part ends 3 pixels right of the centre, so the last column at 95 reaches exactly 98
  // and fits again. With the full box it would need 100.
  bounded.basis[0].bounds = {{-5, -5, 3, 5}};
  EXPECT_EQ(fit(bounded).capacity, 50u);
}

TEST(PatternFit, RefinementMustBeatItsBase) {
  FitRequest refine = grid_request();
  refine.phase_center = {{0.25, 0.25}};
  refine.refinement_base = RefinementBase{};
  const FitResult refined = fit(refine);
  EXPECT_EQ(refined.refinement_accepted, true);
  // Feeding the refined result back as its own base makes every compared value equal, and a tie
  // must keep the base.
  refine.refinement_base = RefinementBase{refined.count, refined.capacity, refined.used_w, refined.used_h};
  EXPECT_EQ(fit(refine).refinement_accepted, false);  // only equal to its base
}

}  // namespace
}  // namespace brennholt::pattern
