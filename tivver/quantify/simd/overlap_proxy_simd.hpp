#pragma once
// The vector form of the pole overlap sum: the candidate's poles as three parallel arrays of
// x, y and radius, processed four lanes at a time with AVX2 instructions, and given up as soon
// as the sum passes a budget. The current-processor build uses it for every sample
// evaluation; the baseline build keeps the plain loop but can still run this form where the
// processor has AVX2, so the two are checked against each other on every machine that can.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tivver/geometry/circle.hpp"

namespace tivver::quantify {

enum class ProxyForm : std::uint8_t { scalar, avx2 };

// The form this build evaluates samples with.
#ifdef __AVX2__
inline constexpr ProxyForm kBuildProxyForm = ProxyForm::avx2;
#else
inline constexpr ProxyForm kBuildProxyForm = ProxyForm::scalar;
#endif

// Whether the processor runs the AVX2 form.
bool avx2_supported();

// A transformed surrogate's poles, one array per coordinate. Reserving once and assigning per
// sample keeps the evaluations free of allocations.
struct PoleArrays {
  std::vector<float> x;
  std::vector<float> y;
  std::vector<float> r;

  void reserve(std::size_t count);
  // Resizes to the poles' count (new slots are zero) and copies them.
  void assign(std::span<const geometry::Circle> poles);
  std::size_t size() const { return x.size(); }
};

// Adds to `sum`, for every outer pole in order, its terms against the candidate's poles: in
// groups of four lanes, each group summed ((t0 + t1) + t2) + t3 before it joins the sum, the
// poles after the last full group one at a time. True as soon as the sum exceeds `budget`
// after an outer pole (the sum then holds what was added so far). Only on a processor with
// AVX2 (`avx2_supported`); arrays of unequal length are fatal.
bool pole_overlap_sum_exceeds_avx2(std::span<const geometry::Circle> outer,
                                   const PoleArrays& candidate, float epsilon, float budget,
                                   float& sum);

}  // namespace tivver::quantify
