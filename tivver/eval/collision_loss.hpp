#pragma once
// The weighted collision loss of one candidate placement, built up hazard by hazard while the
// collision engine reports them: each hazard's overlap proxy times the tracker's weight of
// that collision joins the running loss, and the candidate is given up once the loss passes
// its bound. Two forms with the same answers up to the rounding of the sums: the AVX2 form
// reads the candidate's poles from parallel arrays and stops inside the sum as soon as the
// budget left by the bound is spent; the scalar form finishes every sum.

#include <cstddef>
#include <limits>

#include "tivver/collision_detection/hazards/hazard.hpp"
#include "tivver/geometry/rect.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/layout/layout.hpp"
#include "tivver/quantify/collision_tracker.hpp"
#include "tivver/quantify/simd/overlap_proxy_simd.hpp"

namespace tivver::eval {

// What the accumulation reads and writes of one evaluation.
struct CollisionLoss {
  const layout::Layout* layout = nullptr;
  const quantify::CollisionTracker* tracker = nullptr;
  std::size_t item_index = 0;  // tracker index of the item being moved
  // The candidate's transformed poles (AVX2 form only).
  const quantify::PoleArrays* candidate_poles = nullptr;
  geometry::Rect container_box;
  float running_loss = 0.0f;
  float loss_bound = std::numeric_limits<float>::infinity();
};

// Adds the hazard's weighted loss against the candidate shape; true when the running loss has
// passed the bound (strictly), and then the loss may lack the last hazard's share. Fatal:
// "unsupported hazard entity" for hazards other than placed items and the exterior,
// "surrogate not generated", and keys the layout or the tracker do not hold.
bool quantify_overlap_scalar(CollisionLoss& state, const geometry::SimplePolygon& candidate,
                             const collision_detection::HazardEntity& hazard);
// Only where quantify::avx2_supported().
bool quantify_overlap_avx2(CollisionLoss& state, const geometry::SimplePolygon& candidate,
                           const collision_detection::HazardEntity& hazard);

inline bool quantify_overlap(quantify::ProxyForm form, CollisionLoss& state,
                             const geometry::SimplePolygon& candidate,
                             const collision_detection::HazardEntity& hazard) {
  return form == quantify::ProxyForm::avx2 ? quantify_overlap_avx2(state, candidate, hazard)
                                           : quantify_overlap_scalar(state, candidate, hazard);
}

// The form of this build.
inline bool quantify_overlap(CollisionLoss& state, const geometry::SimplePolygon& candidate,
                             const collision_detection::HazardEntity& hazard) {
  return quantify_overlap(quantify::kBuildProxyForm, state, candidate, hazard);
}

}  // namespace tivver::eval
