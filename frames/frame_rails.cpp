/*
 * Picks the handler for the mode held in the request's variant and returns its answer as text. The
 * handlers share a work budget and, for four of the modes, a rail point count, both created anew
 * in each call. Errors come back through the same result type, whichever handler ran.
 */
#include "frames/frame_rails.hpp"

#include <cstdint>
#include <utility>

#include "frames/frame_candidates.hpp"
#include "frames/frame_geometry.hpp"
#include "frames/frame_member_candidates.hpp"
#include "frames/frame_spacing.hpp"
#include "frames/placement_features.hpp"
#include "frames/rail_heights.hpp"
#include "frames/rail_placement.hpp"
#include "frames/spacing_choice.hpp"
#include "frames/written_answer.hpp"

namespace brennholt::frames {
namespace {

namespace rails = models::frame_rails;

// One overload per mode; std::visit does not compile if an alternative of the variant has none.
// The operators are const, yet they can still advance the budget and the count through the
// references.
struct Dispatch {
  FrameWorkBudget& budget;
  std::uint64_t& rail_points;

  FrameResult<std::string> operator()(rails::Features& r) const {
    return written_answer(plan_placement_features(r.request, budget));
  }
  // Already yields text, so it skips the written_answer step that the other modes go through.
  FrameResult<std::string> operator()(rails::Geometry& r) const { return build_frame_geometry(r.request, budget); }
  FrameResult<std::string> operator()(rails::Members& r) const {
    return written_answer(run_member_candidates(r.request, budget));
  }
  FrameResult<std::string> operator()(rails::Candidates& r) const {
    return written_answer(run_frame_candidates(r.request, budget));
  }
  FrameResult<std::string> operator()(rails::Heights& r) const {
    return written_answer(run_rail_heights(r, budget, rail_points));
  }
  FrameResult<std::string> operator()(rails::Distribute& r) const {
    return written_answer(run_frame_distribute(r, budget, rail_points));
  }
  FrameResult<std::string> operator()(rails::Choose& r) const {
    return written_answer(run_spacing_choice(r, budget, rail_points));
  }
  FrameResult<std::string> operator()(rails::Rails& r) const {
    return written_answer(run_rail_placement(r, budget, rail_points));
  }
};

}  // namespace

// Takes the request by value because the handlers bind to it as a non-const reference.
FrameResult<std::string> run_frame_rails(models::frame_rails::Request request, const std::atomic<bool>& stop) {
  FrameWorkBudget budget(stop);
  std::uint64_t rail_points = 0;
  // A job stopped before it began answers "stopped" before its request is looked at.
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  // The budget, the count and the request are locals, which is enough because the visit ends
  // before they do and returns a string of its own.
  return std::visit(Dispatch{budget, rail_points}, request.variant);
}

}  // namespace brennholt::frames
