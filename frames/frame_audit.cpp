/*
 * Judges proposed pieces by polygon booleans: subtracting the frame shape shows what a piece adds,
 * and outline samples and covered area against the letter show how much of it is hidden. Pieces
 * that add material are collected with the shape, and the union's outermost parts are counted
 * before and after. The second entry point reports only covered area, one share per subject, in
 * order. Everything draws on one budget, and the first error ends the call without partial
 * results.
 */
#include "frames/frame_audit.hpp"

#include <cmath>

#include "frames/frame_boolean.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxPieces = 500;
constexpr std::size_t kMaxSubjects = 10'000;
constexpr double kLeastAddedArea = 0.01;  // mm² outside the shape that count as material added

std::string text(std::string_view s) { return std::string(s); }

// |Σ signed areas| of polygons on the 0.001 mm grid (halves away from zero), in mm².
double net_area(const Rings& polygons) {
  // Products of grid coordinates and their sum could outgrow 64 bits.
  __extension__ typedef __int128 Wide;
  auto grid = [](double v) { return static_cast<Wide>(std::llround(v * 1000)); };
  Wide twice = 0;
  for (const Ring& ring : polygons)
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point& a = ring[i == 0 ? ring.size() - 1 : i - 1];
      const Point& b = ring[i];
      // Signed, so a hole wound against its outer ring is subtracted. The sum is twice the area in
      // grid units: 0.01 mm² corresponds to 20,000 here.
      twice += grid(a.x) * grid(b.y) - grid(b.x) * grid(a.y);
    }
  return std::fabs(static_cast<double>(twice)) / 2 / 1'000'000;
}

FrameResult<std::size_t> outermost_parts(const Rings& polygons, FrameWorkBudget& budget) {
  auto united = frame_boolean(polygons, {}, BooleanOperation::union_of, false, budget);
  // An empty clip set makes this a plain union, with overlapping and touching polygons merged
  // before they are counted.
  if (!united) return std::unexpected(united.error());
  return united->outermost;
}

}  // namespace

FrameResult<models::frame_rails::AuditAnswer> audit_frame_pieces(const models::frame_rails::AuditRequest& request,
                                                                 FrameWorkBudget& budget) {
  if (request.pieces.size() > kMaxPieces) return std::unexpected(text("Frame connection input limit"));
  // Checked up front, so a bad letter is refused even when no piece adds material and the letter
  // is never compared.
  if (auto checked = prepare_boolean_input(request.polys, budget); !checked) return std::unexpected(checked.error());
  // The corners are read by index below to form a Quad.
  for (const Ring& piece : request.pieces)
    if (piece.size() != 4) return std::unexpected(text("Invalid frame connection polygon"));
  auto before = outermost_parts(request.shape, budget);
  if (!before) return std::unexpected(before.error());

  models::frame_rails::AuditAnswer answer;
  Rings grown = request.shape;
  for (const Ring& piece : request.pieces) {
    if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
    // Judged against the shape as sent, never against the pieces added before it.
    auto outside = frame_boolean(Rings{piece}, request.shape, BooleanOperation::difference, false, budget);
    if (!outside) return std::unexpected(outside.error());
    // Slivers up to the limit count as nothing added.
    const bool adds = net_area(outside->polygons) > kLeastAddedArea;
    answer.adds.push_back(adds);
    if (!adds) {
      // Keeps hidden aligned with adds and pieces; here 0 means not measured.
      answer.hidden.push_back(0);
      continue;
    }
    const Quad quad{piece[0], piece[1], piece[2], piece[3]};
    auto on_outline = quad_inside_fraction(quad, request.polys, budget);
    if (!on_outline) return std::unexpected(on_outline.error());
    auto covered = frame_coverage_boolean(piece, request.polys, budget);
    if (!covered) return std::unexpected(covered.error());
    // The smaller share decides: a piece whose outline is covered but whose middle lies over a gap
    // is rated by its area.
    answer.hidden.push_back(std::isnan(on_outline->fraction) ? *covered : std::min(on_outline->fraction, *covered));
    grown.push_back(piece);
  }
  auto after = outermost_parts(grown, budget);
  if (!after) return std::unexpected(after.error());
  // Compares counts only: a loose piece turns 1 part into 2 and fails, while a piece bridging 2
  // parts into 1 passes.
  answer.connected = *after <= *before;
  return answer;
}

FrameResult<std::vector<double>> covered_shares(const models::frame_rails::CoveredRequest& request,
                                                FrameWorkBudget& budget) {
  if (request.subjects.size() > kMaxSubjects) return std::unexpected(text("Frame coverage input limit"));
  std::vector<double> shares;
  for (const Ring& subject : request.subjects) {
    // Letters are converted and checked anew for each subject, so the budget spent grows with
    // subjects times letter points.
    auto share = frame_coverage_boolean(subject, request.polys, budget);
    if (!share) return std::unexpected(share.error());
    shares.push_back(*share);
  }
  return shares;
}

}  // namespace brennholt::frames
