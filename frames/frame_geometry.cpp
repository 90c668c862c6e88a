/*
 * Runs the overload that matches the alternative held by the request and turns its result into
 * text, with one budget step taken first.
 */
#include "frames/frame_geometry.hpp"

#include "frames/frame_audit.hpp"
#include "frames/frame_shape.hpp"
#include "frames/written_answer.hpp"

namespace brennholt::frames {
namespace {

namespace rails = models::frame_rails;

// std::visit needs the same return type from each overload, hence the common string result. A new
// request alternative needs an overload here to compile.
struct Action {
  FrameWorkBudget& budget;
  FrameResult<std::string> operator()(const rails::ShapeRequest& r) const { return written_answer(build_frame_shape(r, budget)); }
  FrameResult<std::string> operator()(const rails::AuditRequest& r) const {
    return written_answer(audit_frame_pieces(r, budget));
  }
  FrameResult<std::string> operator()(const rails::CoveredRequest& r) const {
    return written_answer(covered_shares(r, budget));
  }
};

}  // namespace

FrameResult<std::string> build_frame_geometry(const rails::GeometryRequest& request, FrameWorkBudget& budget) {
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  return std::visit(Action{budget}, request.variant);
}

}  // namespace brennholt::frames
