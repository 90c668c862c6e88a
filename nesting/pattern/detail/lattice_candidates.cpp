/*
 * Builds candidate lattices, each spanned by two translation vectors, and keeps in `found` those
 * that are dense enough and free of collisions. Every way of pairing vectors feeds one gate,
 * `test`, which does its cheap arithmetic before any work on the mask. Contacts are measured late
 * and remembered in `contacts_`, and the loops check the budget of the shared `mask_` as they go.
 * A failed budget check ends a step early but leaves earlier finds in `found`.
 */
#include "nesting/pattern/detail/lattice_candidates.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "nesting/pattern/detail/second_vectors.hpp"

namespace brennholt::pattern::detail {
namespace {

// The NaN tells `contact_of` to measure the contact once it is needed; the zeros go unread, since
// `test` takes `inter` from the first vector only.
PairVector second_of_unknown_contact(Vector v) {
  return {v.dx, v.dy, 0, 0, 0, std::numeric_limits<double>::quiet_NaN(), 0};
}

// The first of 64 steps along an axis at which a copy is clear, or the step after them.
std::int32_t first_clear_step(PatternMask& mask, std::int32_t from, bool along_x) {
  for (std::int32_t s = from; s < from + 64; ++s)
    if (!pattern_collides_at(mask, along_x ? s : 0, along_x ? 0 : s)) return s;
  return from + 64;
}

}  // namespace

PairVector LatticeCandidates::pair_at(std::int32_t dx, std::int32_t dy) const {
  const std::int64_t w = mask_.w, h = mask_.h, ax = std::abs(static_cast<std::int64_t>(dx));
  // For w = 10, h = 6, area 40 and offset (−4, 3) the box is 14 × 9 = 126, so density is 80 / 126
  // ≈ 0.635; the frames overlap in 6 × 3 = 18 of 60, so inter is 0.3 and pre ≈ 0.665. The sum h +
  // dy needs dy ≥ 0.
  const std::int64_t box = std::max<std::int64_t>((w + ax) * (h + dy), 1);
  const std::int64_t overlap = std::max<std::int64_t>(w - ax, 0) * std::max<std::int64_t>(h - dy, 0);
  PairVector pair{dx, dy, 2 * area_ / static_cast<double>(box),
                  static_cast<double>(overlap) / static_cast<double>(std::max<std::int64_t>(w * h, 1)), 0, 0, 0};
  pair.pre = pair.density + 0.1 * pair.inter;
  return pair;
}

void LatticeCandidates::test(const PairVector& a, const PairVector& b, std::string_view source) {
  const double cell = std::abs(static_cast<double>(a.dx) * b.dy - static_cast<double>(a.dy) * b.dx);
  // The floor of 2 also drops parallel vectors, whose cell is 0, before the division below.
  if (std::max(0.985 * area_, 2.0) > cell) return;
  const double density = area_ / cell;
  if (!(density > 0 && density <= 1.02)) return;
  ++lattice_tests;
  const Vector v1{a.dx, a.dy}, v2{b.dx, b.dy};
  if (!lattice_is_clear(mask_, v1, v2, 3, 3)) return;
  const double contact = (contact_of(a) + contact_of(b)) / 2;
  found.push_back({v1, v2, density, contact, density + 0.075 * contact + 0.015 * a.inter, cell, source});
}

double LatticeCandidates::contact_of(const PairVector& v) {
  if (std::isfinite(v.contact)) return v.contact;
  // Going through uint32 keeps a negative dy from sign-extending over the dx half.
  const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.dx)) << 32) |
                            static_cast<std::uint32_t>(v.dy);
  const auto [known, added] = contacts_.try_emplace(key, 0.0);
  if (added) known->second = pattern_contact_at(mask_, v.dx, v.dy);
  return known->second;
}

StepStatus LatticeCandidates::pair_with_pairs(std::span<const PairVector> selected, std::size_t firsts) {
  for (std::size_t ia = 0; ia < firsts; ++ia) {
    if (auto status = check_pair_search_budget(mask_); !status) return status;
    // Starting after ia tries each pair once: 48 selected with 18 firsts give 47 + 46 + … + 30 =
    // 693 tests.
    for (std::size_t ib = ia + 1; ib < selected.size(); ++ib) test(selected[ia], selected[ib], kPairPair);
  }
  return {};
}

StepStatus LatticeCandidates::pair_with_steps(std::span<const PairVector> firsts) {
  const double w = mask_.w, h = mask_.h, g = gap_;
  // With h = 90 and gap 5 the row steps run from 21 to 130; with w = 90 too, dx reaches 138 to
  // either side.
  const auto row_min = static_cast<std::int32_t>(std::max(std::floor(std::max(0.24 * h, g + 1)), 1.0));
  const auto row_max = static_cast<std::int32_t>(h + g + std::max(std::ceil(0.38 * h), 6.0));
  const auto col_min = static_cast<std::int32_t>(std::max(std::floor(std::max(0.24 * w, g + 1)), 1.0));
  const auto col_max = static_cast<std::int32_t>(w + g + std::max(std::ceil(0.38 * w), 6.0));
  const auto reach_x = static_cast<std::int32_t>(std::max(std::ceil(1.45 * (w + g)), w + g + 4));
  const auto reach_y = static_cast<std::int32_t>(std::max(std::ceil(1.45 * (h + g)), h + g + 4));
  for (const PairVector& a : firsts) {
    const Vector first{a.dx, a.dy};
    for (std::int32_t dy = row_min; dy <= row_max; ++dy) {
      if (auto status = check_pair_search_budget(mask_); !status) return status;
      for (Vector b : densest_second_vectors(mask_, area_, first, StepLine::row, dy, reach_x))
        test(a, second_of_unknown_contact(b), kPairRow);
    }
    for (std::int32_t dx = col_min; dx <= col_max; ++dx) {
      if (auto status = check_pair_search_budget(mask_); !status) return status;
      for (Vector b : densest_second_vectors(mask_, area_, first, StepLine::column, dx, reach_y))
        test(a, second_of_unknown_contact(b), kPairColumn);
    }
  }
  return {};
}

StepStatus LatticeCandidates::add_safe_grid() {
  if (auto status = check_pair_search_budget(mask_); !status) return status;
  const std::int32_t sx = first_clear_step(mask_, mask_.w + gap_, true);
  const std::int32_t sy = first_clear_step(mask_, mask_.h + gap_, false);
  // The zero contact is finite, so it is used unmeasured and the grid's score is its density
  // alone.
  test(PairVector{sx, 0, 0, 0, 0, 0, 0}, PairVector{0, sy, 0, 0, 0, 0, 0}, kSafeGrid);
  return {};
}

std::array<std::int64_t, 4> lattice_key(Vector v1, Vector v2) {
  using Point = std::array<std::int64_t, 2>;
  // Negating a vector leaves the lattice unchanged, so v and −v must meet in one form. (−3, −10)
  // with (11, 1) becomes (11, 1), (3, 10) after the swap and {12, 2, 4, 10} after rounding, where
  // odd numbers go up to the next even one.
  const auto upper = [](Vector v) -> Point {
    if (v.dy < 0 || (v.dy == 0 && v.dx < 0)) return {-static_cast<std::int64_t>(v.dx), -static_cast<std::int64_t>(v.dy)};
    return {v.dx, v.dy};
  };
  const auto angle = [](const Point& p) { return std::atan2(static_cast<double>(p[1]), static_cast<double>(p[0])); };
  Point a = upper(v1), b = upper(v2);
  if (angle(b) < angle(a)) std::swap(a, b);
  const auto even = [](std::int64_t c) {
    return static_cast<std::int64_t>(2 * std::floor(static_cast<double>(c) / 2 + 0.5));
  };
  return {even(a[0]), even(a[1]), even(b[0]), even(b[1])};
}

}  // namespace brennholt::pattern::detail
