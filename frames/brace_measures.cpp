/*
 * Measures braces by sampling points against indexed letter outlines, and searches for the best
 * vertical brace with those measures. brace_hidden_fraction counts samples behind letter material,
 * brace_supports_part asks the drilling code for a hole position, and find_vertical_brace runs
 * both over a list of candidate positions. Letters are indexed once with index_brace_letters and
 * reused through all tests. The work is charged to a shared budget, and its error ends a
 * measurement at once.
 */
#include "frames/brace_measures.hpp"

#include <algorithm>
#include <cmath>

#include "frames/frame_drilling.hpp"
#include "frames/frame_shapes.hpp"

namespace brennholt::frames {
namespace {

constexpr int kFractions = 25;          // samples at c / 25 along a brace, c = 1 … 24
constexpr int kCandidateSteps = 60;     // 61 evenly spaced candidates of a vertical search
// In plan mode this replaces half the drilling step as one of the lower bounds for the distance
// from the rails.
constexpr double kPlanSupportMargin = 50;
constexpr double kSearchReach = 600;    // half-width of a search without a window
// Hidden shares closer than this count as equal, so rounding does not decide between candidates.
constexpr double kSameHidden = 1e-9;
// Average depths closer than this count as equal and leave the choice to the distance from the
// target.
constexpr double kSameDepth = 0.01;

// Points on the box edge count as inside.
bool box_contains(const braces::Bounds& box, double x, double y) {
  return x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height;
}

// Interpolates linearly between the rails. With rows 0 and 200 and a brace from x 10 to 30, y 50
// gives x 15. The two rows must differ.
double brace_x_at(BraceAxis brace, double y, const braces::Request& request) {
  const auto& rows = request.shape.rows;
  return brace.top_x + (y - rows[0]) / (rows[1] - rows[0]) * (brace.bottom_x - brace.top_x);
}

// The letters' material clearance at a point, −1 where no letter's box holds it.
FrameResult<double> material_depth(double x, double y, std::span<const BraceLetter> letters,
                                   FrameWorkBudget& budget) {
  // Only a letter's x range is tested before its clearance is taken. Starting from -1 also keeps
  // clearances below -1 out of the result.
  double deepest = -1;
  for (const BraceLetter& letter : letters) {
    const braces::Bounds& box = letter.part->box;
    if (x < box.x || x > box.x + box.width) continue;
    auto clearance = letter.rings.clearance({x, y}, budget);
    if (!clearance) return std::unexpected(clearance.error());
    deepest = std::max(deepest, *clearance);
  }
  return deepest;
}

}  // namespace

// The result holds pointers into parts, so the caller's parts must stay in place as long as the
// letters are used.
std::vector<BraceLetter> index_brace_letters(std::span<const braces::Part> parts) {
  std::vector<BraceLetter> letters;
  letters.reserve(parts.size());
  for (const braces::Part& part : parts) letters.push_back({&part, LetterIndex(part.polys)});
  return letters;
}

FrameResult<double> brace_hidden_fraction(BraceAxis brace, std::span<const BraceLetter> letters,
                                          const braces::Request& request, FrameWorkBudget& budget) {
  const auto& rows = request.shape.rows;
  const double half = request.shape.width / 2;
  int hidden = 0;
  // Both ends are left out, since the samples there would lie on the rail rows themselves.
  for (int c = 1; c < kFractions; ++c) {
    const double f = static_cast<double>(c) / kFractions;
    const double y = rows[0] + f * (rows[1] - rows[0]);
    // The offsets are horizontal also for a slanted brace: left edge, axis and right edge at the
    // same height.
    for (double offset : {-half, 0.0, half}) {
      const double x = brace.top_x + f * (brace.bottom_x - brace.top_x) + offset;
      for (const BraceLetter& letter : letters) {
        if (!box_contains(letter.part->box, x, y)) continue;
        auto clearance = letter.rings.clearance({x, y}, budget);
        if (!clearance) return std::unexpected(clearance.error());
        // A clearance of 0, right on the outline, counts as hidden. The break counts a sample once
        // even where letters overlap.
        if (*clearance >= 0) {
          ++hidden;
          break;
        }
      }
    }
  }
  // One step for the brace itself, charged even when no box held a sample.
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  // 3 offsets times 24 fractions make 72 samples, so 54 hidden ones give 0.75.
  return hidden / (3.0 * (kFractions - 1));
}

FrameResult<bool> brace_supports_part(BraceAxis brace, const BraceLetter& letter, const braces::Request& request,
                                      FrameWorkBudget& budget) {
  const braces::Bounds& box = letter.part->box;
  if (!request.settings) return false;
  const double w = request.shape.width;
  // Compares the brace's whole x range, with its width, against the letter's box, to avoid the
  // drilling search for letters off to the side.
  const double from = std::min(brace.top_x, brace.bottom_x) - w / 2;
  const double to = std::max(brace.top_x, brace.bottom_x) + w / 2;
  if (box.x > to || box.x + box.width < from) return false;

  const auto& rows = request.shape.rows;
  const auto& settings = *request.settings;
  const double near_rail = request.mode == "plan" ? kPlanSupportMargin : settings.step_mm / 2;
  // The hole has to respect the largest of three distances from a rail: the profile width, the
  // frame's minimum support and the margin for the mode.
  const double clear = std::max({w, request.frame.min_support_mm, near_rail});
  auto point_at = [&](double y) { return Point{brace_x_at(brace, y, request), y}; };

  // The strip's polygon starts half a profile inside each rail row, while the stretch for drilling
  // below is shortened further by clear + 0.1.
  const Point strip_top = point_at(rows[0] + w / 2);
  const Point strip_bottom = point_at(rows[1] - w / 2);
  const double strip_length = frame_distance(strip_top, strip_bottom);
  if (!(strip_length > 0)) return false;
  // The normal of the axis scaled to half the width. For a vertical brace it is (-w/2, 0), so the
  // four corners lie w/2 to either side.
  const double nx = -(strip_bottom.y - strip_top.y) / strip_length * w / 2;
  const double ny = (strip_bottom.x - strip_top.x) / strip_length * w / 2;
  MemberSegment stretch{point_at(rows[0] + clear + 0.1), point_at(rows[1] - clear - 0.1),
                        {Point{strip_top.x - nx, strip_top.y - ny}, Point{strip_bottom.x - nx, strip_bottom.y - ny},
                         Point{strip_bottom.x + nx, strip_bottom.y + ny}, Point{strip_top.x + nx, strip_top.y + ny}}};
  if (!(frame_distance(stretch.a, stretch.b) > 0)) return false;
  const DrillSettings drill{settings.diameter_mm, settings.edge_mm, request.frame.profile_mm, request.frame.edge_mm};
  auto positions = segment_drill_positions(stretch, letter.rings, drill, true, budget);
  if (!positions) return std::unexpected(positions.error());
  // One possible position is enough; where it lies does not matter here.
  return !positions->empty();
}

FrameResult<std::optional<braces::Brace>> find_vertical_brace(const braces::Request& request,
                                                              std::span<const BraceLetter> letters, double target,
                                                              std::span<const BraceAxis> existing,
                                                              std::optional<BraceWindow> window,
                                                              const BraceLetter* support, FrameWorkBudget& budget) {
  const auto& ends = request.shape.rail_ends;
  const auto& rows = request.shape.rows;
  const double w = request.shape.width;
  // The axis stays a full profile width inside the narrower overlap of both rails, because a
  // vertical brace has to fit on both. If no room is left there is no brace, which is not an
  // error.
  const double g = std::max(ends[0].left, ends[1].left) + w;
  const double h = std::min(ends[0].right, ends[1].right) - w;
  if (g > h) return std::nullopt;
  const double m = std::clamp(target, g, h);
  // With a window the reach is the whole overlap, so the window alone narrows it. Without one it
  // is half the overlap, at most 600 to either side of the target.
  const double r = window ? h - g : std::min((h - g) / 2, kSearchReach);
  const double lo = window ? std::max({m - r, g, window->lo}) : std::max(m - r, g);
  const double hi = window ? std::min({m + r, h, window->hi}) : std::min(m + r, h);

  std::vector<double> candidates;
  for (int i = 0; i <= kCandidateSteps; ++i) candidates.push_back(lo + i * (hi - lo) / kCandidateSteps);
  // Letter centres and vertical_xs are tried besides the even grid, which could step over a narrow
  // stem.
  for (const BraceLetter& letter : letters) {
    candidates.push_back(letter.part->box.x + letter.part->box.width / 2);
    candidates.insert(candidates.end(), letter.part->vertical_xs.begin(), letter.part->vertical_xs.end());
  }

  struct Best {
    double x, hidden, depth;
  };
  std::optional<Best> best;
  for (double x : candidates) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    // Positions taken from letters may lie outside the range. An empty range, such as a window off
    // the rails, rejects all candidates and gives no brace.
    if (!(x >= lo && x <= hi)) continue;
    if (support) {
      auto holds = brace_supports_part({x, x}, *support, request, budget);
      if (!holds) return std::unexpected(holds.error());
      if (!*holds) continue;
    }
    // Compares middles, so an existing slanted brace counts at half height. Exactly two widths
    // apart is allowed.
    if (std::ranges::any_of(existing, [&](const BraceAxis& b) { return std::fabs(mid_x(b) - x) < 2 * w; })) continue;
    auto hidden = brace_hidden_fraction({x, x}, letters, request, budget);
    if (!hidden) return std::unexpected(hidden.error());
    // The average of 24 depths along the axis. Samples outside material add 0 rather than a
    // negative value, so gaps cannot cancel deep spots.
    double depth = 0;
    for (int i = 1; i < kFractions; ++i) {
      auto deepest = material_depth(x, rows[0] + i * (rows[1] - rows[0]) / kFractions, letters, budget);
      if (!deepest) return std::unexpected(deepest.error());
      depth += std::max(0.0, *deepest);
    }
    depth /= kFractions - 1;
    const Best candidate{x, *hidden, depth};
    if (!best) {
      best = candidate;
    } else if (candidate.hidden > best->hidden + kSameHidden) {
      // A larger hidden share wins outright. At equal shares, depths of 4.005 and 4.0 also count
      // as equal, and the candidate nearer the clamped target wins.
      best = candidate;
    } else if (std::fabs(candidate.hidden - best->hidden) < kSameHidden) {
      if (candidate.depth > best->depth + kSameDepth ||
          (std::fabs(candidate.depth - best->depth) <= kSameDepth && std::fabs(x - m) < std::fabs(best->x - m)))
        best = candidate;
    }
  }
  if (!best) return std::nullopt;
  braces::Brace brace{best->x, best->x, nlohmann::json::object()};
  brace.other_keys[std::string(kHiddenFraction)] = best->hidden;
  return brace;
}

}  // namespace brennholt::frames
