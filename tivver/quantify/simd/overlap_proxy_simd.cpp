/*
 * Adds up pole overlap terms with AVX2 and stops early once the running sum passes a budget.
 * PoleArrays stores the candidate's poles as separate x, y and r arrays so that eight or four can
 * be loaded at once; leftover poles go through pole_overlap_term. Callers must ask avx2_supported
 * before entering pole_overlap_sum_exceeds_avx2, which runs AVX2 code without checking the
 * processor itself.
 */
#include "tivver/quantify/simd/overlap_proxy_simd.hpp"

#include <immintrin.h>

#include "tivver/quantify/overlap_proxy.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::quantify {

bool avx2_supported() {
  // Both features are tested because the functions below are compiled for avx2 and fma together;
  // the static keeps the answer after the first call.
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return supported;
}

void PoleArrays::reserve(std::size_t count) {
  x.reserve(count);
  y.reserve(count);
  r.reserve(count);
}

void PoleArrays::assign(std::span<const geometry::Circle> poles) {
  x.resize(poles.size());
  y.resize(poles.size());
  r.resize(poles.size());
  for (std::size_t i = 0; i < poles.size(); ++i) {
    x[i] = poles[i].center.x;
    y[i] = poles[i].center.y;
    r[i] = poles[i].radius;
  }
}

namespace {

// The attribute lets the baseline build carry this code; it runs only where the processor
// has AVX2. Contraction into fused multiply-adds stays off (the build's -ffp-contract=off),
// so every lane computes exactly what pole_overlap_term computes.
#define TIVVER_AVX2 __attribute__((target("avx2,fma")))

// Eight terms of the outer pole (qx, qy, qr) against the candidate poles from `k` on.
TIVVER_AVX2 inline __m256 terms8(__m256 qx, __m256 qy, __m256 qr, const float* x, const float* y,
                                 const float* r, __m256 epsilon, __m256 epsilon_sq,
                                 __m256 two_epsilon) {
  // The arrays come from plain vectors without a promise of 32-byte alignment, hence the unaligned
  // loads.
  const __m256 px = _mm256_loadu_ps(x);
  const __m256 py = _mm256_loadu_ps(y);
  const __m256 pr = _mm256_loadu_ps(r);
  const __m256 dx = _mm256_sub_ps(qx, px);
  const __m256 dy = _mm256_sub_ps(qy, py);
  const __m256 distance =
      _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
  const __m256 depth = _mm256_sub_ps(_mm256_add_ps(qr, pr), distance);
  // Computed for every lane, even where depth equals 2 epsilon and the division yields infinity;
  // the blend discards such a lane because its depth is at least epsilon. With epsilon 0.1, depth
  // 1 stays 1 and depth -0.3 becomes 0.01 / 0.5 = 0.02.
  const __m256 decayed_far = _mm256_div_ps(epsilon_sq, _mm256_sub_ps(two_epsilon, depth));
  const __m256 deep = _mm256_cmp_ps(depth, epsilon, _CMP_GE_OQ);
  const __m256 decayed = _mm256_blendv_ps(decayed_far, depth, deep);
  return _mm256_mul_ps(_mm256_min_ps(qr, pr), decayed);
}

// The same steps as terms8 on four lanes; the two must stay in step, or a term would depend on its
// pole's position in the array.
TIVVER_AVX2 inline __m128 terms4(__m128 qx, __m128 qy, __m128 qr, const float* x, const float* y,
                                 const float* r, __m128 epsilon, __m128 epsilon_sq,
                                 __m128 two_epsilon) {
  const __m128 px = _mm_loadu_ps(x);
  const __m128 py = _mm_loadu_ps(y);
  const __m128 pr = _mm_loadu_ps(r);
  const __m128 dx = _mm_sub_ps(qx, px);
  const __m128 dy = _mm_sub_ps(qy, py);
  const __m128 distance = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
  const __m128 depth = _mm_sub_ps(_mm_add_ps(qr, pr), distance);
  const __m128 decayed_far = _mm_div_ps(epsilon_sq, _mm_sub_ps(two_epsilon, depth));
  const __m128 deep = _mm_cmp_ps(depth, epsilon, _CMP_GE_OQ);
  const __m128 decayed = _mm_blendv_ps(decayed_far, depth, deep);
  return _mm_mul_ps(_mm_min_ps(qr, pr), decayed);
}

// Lane 0 of each 128-bit half becomes ((t0 + t1) + t2) + t3 of that half.
TIVVER_AVX2 inline __m256 group_sums8(__m256 t) {
  // Only lane 0 of each half matters afterwards: terms 1, 2, 3, 4 give 3, then 6, then 10 there.
  const __m256 s01 = _mm256_add_ps(t, _mm256_permute_ps(t, 0x01));
  const __m256 s012 = _mm256_add_ps(s01, _mm256_permute_ps(t, 0x02));
  return _mm256_add_ps(s012, _mm256_permute_ps(t, 0x03));
}

TIVVER_AVX2 inline __m128 group_sum4(__m128 t) {
  const __m128 s01 = _mm_add_ps(t, _mm_permute_ps(t, 0x01));
  const __m128 s012 = _mm_add_ps(s01, _mm_permute_ps(t, 0x02));
  return _mm_add_ps(s012, _mm_permute_ps(t, 0x03));
}

TIVVER_AVX2 bool sum_exceeds_avx2(std::span<const geometry::Circle> outer,
                                  const PoleArrays& candidate, float epsilon, float budget,
                                  float& sum) {
  const std::size_t n = candidate.x.size();
  const float* x = candidate.x.data();
  const float* y = candidate.y.data();
  const float* r = candidate.r.data();
  const float epsilon_sq = epsilon * epsilon;
  const float two_epsilon = 2.0f * epsilon;
  const __m256 epsilon8 = _mm256_set1_ps(epsilon);
  const __m256 epsilon_sq8 = _mm256_set1_ps(epsilon_sq);
  const __m256 two_epsilon8 = _mm256_set1_ps(two_epsilon);
  const __m128 epsilon4 = _mm_set1_ps(epsilon);
  const __m128 epsilon_sq4 = _mm_set1_ps(epsilon_sq);
  const __m128 two_epsilon4 = _mm_set1_ps(two_epsilon);

  // Continues from the caller's sum, so the budget also covers what was added before.
  float s = sum;
  for (const geometry::Circle& q : outer) {
    const __m256 qx8 = _mm256_set1_ps(q.center.x);
    const __m256 qy8 = _mm256_set1_ps(q.center.y);
    const __m256 qr8 = _mm256_set1_ps(q.radius);
    // With 13 candidate poles, 8 go through terms8, 4 through terms4 and 1 through the scalar
    // loop.
    std::size_t k = 0;
    // Two groups of four per step; their sums join the total in lane order.
    for (; k + 8 <= n; k += 8) {
      const __m256 groups = group_sums8(
          terms8(qx8, qy8, qr8, x + k, y + k, r + k, epsilon8, epsilon_sq8, two_epsilon8));
      s += _mm256_cvtss_f32(groups);
      s += _mm_cvtss_f32(_mm256_extractf128_ps(groups, 1));
    }
    // At most 7 poles remain, so one group of four is enough.
    if (k + 4 <= n) {
      const __m128 group = group_sum4(terms4(_mm256_castps256_ps128(qx8), _mm256_castps256_ps128(qy8),
                                             _mm256_castps256_ps128(qr8), x + k, y + k, r + k,
                                             epsilon4, epsilon_sq4, two_epsilon4));
      s += _mm_cvtss_f32(group);
      k += 4;
    }
    for (; k < n; ++k) s += pole_overlap_term(q, {{x[k], y[k]}, r[k]}, epsilon);
    // Tested once per outer pole. With positive radii and epsilon each term is positive, so the
    // sum cannot fall back under the budget; on true it holds only the terms up to this outer
    // pole. A sum equal to the budget goes on.
    if (s > budget) {
      sum = s;
      return true;
    }
  }
  sum = s;
  return false;
}

#undef TIVVER_AVX2

}  // namespace

bool pole_overlap_sum_exceeds_avx2(std::span<const geometry::Circle> outer,
                                   const PoleArrays& candidate, float epsilon, float budget,
                                   float& sum) {
  // The loops take their length from x alone, so a shorter y or r would be read past its end.
  if (candidate.y.size() != candidate.x.size() || candidate.r.size() != candidate.x.size()) {
    fatal_error("candidate pole arrays differ in length");
  }
  return sum_exceeds_avx2(outer, candidate, epsilon, budget, sum);
}

}  // namespace tivver::quantify
