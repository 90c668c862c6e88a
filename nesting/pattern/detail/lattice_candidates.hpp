#pragma once
// The candidate lattices of lattice learning: the test every candidate passes (cell at least
// 0.985 of the part area, density at most 1.02, a clear 7 × 7 block of copies), and the four
// ways candidates are formed from the selected pair vectors: pair with pair, pair with a
// row step, pair with a column step, and the plain grid of the first clear steps along the
// axes. Also the key by which duplicates are found.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_learn.hpp"

namespace brennholt::pattern::detail {

using models::pattern::PairVector;

inline constexpr std::string_view kPairPair = "PAIR+PAIR";
inline constexpr std::string_view kPairRow = "PAIR+ROW";
inline constexpr std::string_view kPairColumn = "PAIR+COLUMN";
inline constexpr std::string_view kSafeGrid = "SAFE GRID";

struct LatticeCandidate {
  Vector v1;
  Vector v2;
  double density = 0;
  double contact = 0;
  double score = 0;  // density + 0.075 × contact + 0.015 × the first vector's inter
  double cell = 0;
  std::string_view source;
};

class LatticeCandidates {
 public:
  LatticeCandidates(PatternMask& mask, double area, std::int32_t gap) : mask_(mask), area_(area), gap_(gap) {}

  // The measures of a second copy at (dx, dy) relative to the first's w × h frame, with
  // contact and score not yet set.
  PairVector pair_at(std::int32_t dx, std::int32_t dy) const;

  // Tests the lattice of a and b and keeps it when it passes. A vector whose contact is
  // not a number has it measured.
  void test(const PairVector& a, const PairVector& b, std::string_view source);

  // Each of the leading `firsts` with every selected vector after it.
  StepStatus pair_with_pairs(std::span<const PairVector> selected, std::size_t firsts);
  // Each of `firsts` with the densest clear offsets of each row step, then of each column step.
  StepStatus pair_with_steps(std::span<const PairVector> firsts);
  // The grid of the first clear steps along x and along y.
  StepStatus add_safe_grid();

  PatternMask& mask() { return mask_; }
  double area() const { return area_; }

  std::uint64_t lattice_tests = 0;
  std::vector<LatticeCandidate> found;

 private:
  double contact_of(const PairVector& v);

  PatternMask& mask_;
  double area_;
  std::int32_t gap_;
  // Contacts measured so far: the same second vectors recur with many first vectors.
  std::unordered_map<std::uint64_t, double> contacts_;
};

// Both vectors turned into the upper half-plane, the one of smaller angle first, each
// coordinate rounded to an even number: lattices with equal keys count as one.
std::array<std::int64_t, 4> lattice_key(Vector v1, Vector v2);

}  // namespace brennholt::pattern::detail
