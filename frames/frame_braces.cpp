/*
 * Answers a brace request in one of three modes: a whole plan, one added brace, or the owners of
 * the letters that a connection holds. Control enters through run_frame_braces, which refuses a
 * bad request as a whole, makes one work budget, runs the code of the mode and turns its typed
 * answer into JSON text. The helpers below it rely on that check, for instance when they use an
 * id's position as an index into the connections. The budget is shared by the whole request, and
 * an error from it takes the place of the answer.
 */
#include "frames/frame_braces.hpp"

#include <algorithm>
#include <cmath>

#include "frames/brace_plan.hpp"
#include "frames/frame_shapes.hpp"
#include "records/record_writer.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxParts = 10'000;
constexpr std::size_t kMaxConnections = 1'000;
constexpr std::size_t kMaxBraces = 100;
constexpr std::uint64_t kMaxPartValues = 1'000'000;
constexpr double kMaxSetting = 100'000;
constexpr double kMaxBays = 101;
constexpr std::string_view kInvalidInput = "Invalid frame brace input";

bool in_range(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

bool valid_size(double v) { return in_range(v, 0, kMaxFrameCoordinate); }

bool valid_bounds(const braces::Bounds& b) {
  return valid_frame_point(b.x, b.y) && valid_size(b.width) && valid_size(b.height);
}

bool valid_braces(const std::vector<braces::Brace>& list) {
  return std::ranges::all_of(list, [](const braces::Brace& b) {
    return valid_frame_coordinate(b.top_x) && valid_frame_coordinate(b.bottom_x);
  });
}

// Adds this part's values to a total that runs over all parts. The limit given to the point
// counter is the largest integer because valid_request compares the total with kMaxPartValues
// once, after the last part. Outlines need at least 3 points each; lines have no such minimum.
bool valid_part(const braces::Part& part, std::uint64_t& values) {
  if (!valid_bounds(part.box) || part.polys.empty()) return false;
  for (const Ring& ring : part.polys)
    if (ring.size() < 3 || !count_valid_points(ring, values, UINT64_MAX)) return false;
  for (const Ring& line : part.lines)
    if (!count_valid_points(line, values, UINT64_MAX)) return false;
  values += part.vertical_xs.size();
  return std::ranges::all_of(part.vertical_xs, valid_frame_coordinate);
}

bool valid_request(const braces::Request& r) {
  const auto& shape = r.shape;
  if (r.mode != "add" && r.mode != "owners" && r.mode != "plan") return false;
  if (r.parts.size() > kMaxParts) return false;
  // Ids and connections are parallel lists, so their lengths must agree: named_connection finds a
  // position in one and uses it in the other.
  if (shape.connections.size() > kMaxConnections || shape.connection_ids.size() != shape.connections.size() ||
      shape.braces.size() > kMaxBraces || (r.manual && r.manual->size() > kMaxBraces))
    return false;
  if (!valid_frame_coordinate(shape.rows[0]) || !valid_frame_coordinate(shape.rows[1]) ||
      !(shape.rows[0] < shape.rows[1]))
    return false;
  if (!in_range(shape.width, 0, kMaxSetting) || !(shape.width > 0)) return false;
  if (!valid_bounds(shape.bounds)) return false;
  // Each rail must be at least one profile wide, so that its ends, pulled in by half a width, do
  // not cross. With width 40 and ends 0 and 40 both come to 20, which still passes.
  for (const braces::Ends& ends : shape.rail_ends)
    if (!valid_frame_coordinate(ends.left) || !valid_frame_coordinate(ends.right) ||
        !(ends.right - ends.left >= shape.width))
      return false;
  for (const auto& connection : shape.connections)
    if (!valid_frame_point(connection[0]) || !valid_frame_point(connection[1])) return false;
  if (!valid_braces(shape.braces) || (r.manual && !valid_braces(*r.manual))) return false;
  std::uint64_t values = 0;
  for (const braces::Part& part : r.parts)
    if (!valid_part(part, values)) return false;
  if (values > kMaxPartValues) return false;
  const auto& f = r.frame;
  for (double v : {f.profile_mm, f.edge_mm, f.min_support_mm, f.brace_step_mm, f.brace_gap_mm})
    if (!in_range(v, 0, kMaxSetting)) return false;
  if (!(f.profile_mm > 0) || !(f.brace_step_mm > 0)) return false;
  // The step is already known to be positive here, so the division is defined. Only an automatic
  // plan is bounded this way: with a step of 600 the bounds may be up to 60,600 wide.
  if (r.mode == "plan" && !r.manual && !(shape.bounds.width / f.brace_step_mm <= kMaxBays)) return false;
  if (r.settings) {
    const auto& s = *r.settings;
    if (!in_range(s.diameter_mm, 0, kMaxSetting) || !(s.diameter_mm > 0) || !in_range(s.edge_mm, 0, kMaxSetting) ||
        !in_range(s.step_mm, 0, kMaxSetting))
      return false;
  }
  return true;
}

// The connection that bears the request's id, the first of them.
const std::array<Point, 2>* named_connection(const braces::Request& request) {
  if (!request.id) return nullptr;
  const auto& ids = request.shape.connection_ids;
  const auto found = std::ranges::find(ids, *request.id);
  // The result points into the request and lasts no longer than it does.
  return found == ids.end() ? nullptr : &request.shape.connections[static_cast<std::size_t>(found - ids.begin())];
}

// Tests each indexed letter against the axis through the connection's two x values and keeps the
// owners in index order, without merging equal ones. With no matching connection the answer is an
// empty list, not an error.
FrameResult<std::vector<std::int64_t>> brace_owners(const braces::Request& request, FrameWorkBudget& budget) {
  std::vector<std::int64_t> owners;
  const auto* connection = named_connection(request);
  if (!connection) return owners;
  const BraceAxis axis{(*connection)[0].x, (*connection)[1].x};
  for (const BraceLetter& letter : index_brace_letters(request.parts)) {
    auto holds = brace_supports_part(axis, letter, request, budget);
    if (!holds) return std::unexpected(holds.error());
    if (*holds) owners.push_back(letter.part->owner);
  }
  return owners;
}

template <class T>
FrameResult<std::string> written(FrameResult<T> answer) {
  if (!answer) return std::unexpected(std::move(answer.error()));
  return models::write_json(*answer);
}

}  // namespace

FrameResult<std::optional<braces::Brace>> add_frame_brace(const braces::Request& request, FrameWorkBudget& budget) {
  const auto& shape = request.shape;
  const double w = shape.width;
  // Stops are centre lines: the span shared by both rails, drawn in by half a width, and the
  // middle of each connection. Rails from 0 to 1000, width 40 and a connection at 300 give 20, 980
  // and 300, sorted to the gaps 20–300 and 300–980.
  std::vector<double> stops{std::max(shape.rail_ends[0].left, shape.rail_ends[1].left) + w / 2,
                            std::min(shape.rail_ends[0].right, shape.rail_ends[1].right) - w / 2};
  for (const auto& connection : shape.connections) stops.push_back((connection[0].x + connection[1].x) / 2);
  std::ranges::sort(stops);
  std::vector<BraceWindow> gaps;
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) gaps.push_back({stops[i], stops[i + 1]});
  // Widest gap first, so 300–980 comes before 20–300.
  std::ranges::stable_sort(gaps, std::greater{}, [](const BraceWindow& g) { return g.hi - g.lo; });
  if (const auto* connection = named_connection(request)) {
    const double n = ((*connection)[0].x + (*connection)[1].x) / 2;
    // Ordering by the nearer edge's distance to the named connection must come second and be
    // stable: gaps equally near, such as the two that meet at 300, keep the widest first.
    std::ranges::stable_sort(gaps, {}, [n](const BraceWindow& g) { return std::min(std::fabs(g.lo - n), std::fabs(g.hi - n)); });
  }
  std::vector<BraceAxis> existing;
  for (const braces::Brace& brace : shape.braces) existing.push_back(axis_of(brace));
  const std::vector<BraceLetter> letters = index_brace_letters(request.parts);
  for (const BraceWindow& gap : gaps) {
    // The search starts at the gap's middle and its window stays one width from both stops, as
    // centre lines that close leave the profiles just touching. The gap 300–980 gives a start of
    // 640 and a window of 340–940.
    auto brace = find_vertical_brace(request, letters, (gap.lo + gap.hi) / 2, existing,
                                     BraceWindow{gap.lo + w, gap.hi - w}, nullptr, budget);
    // An error ends the search just as a found brace does; only an empty result moves on to the
    // next gap.
    if (!brace || *brace) return brace;
  }
  return std::nullopt;
}

FrameResult<std::string> run_frame_braces(const braces::Request& request, const std::atomic<bool>& stop) {
  if (!valid_request(request)) return std::unexpected(std::string(kInvalidInput));
  FrameWorkBudget budget(stop);
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  // The last branch needs no test of its own, because valid_request admits no mode but these
  // three.
  FrameResult<std::string> answer = request.mode == "plan"  ? written(place_frame_braces(request, budget))
                                    : request.mode == "add" ? written(add_frame_brace(request, budget))
                                                            : written(brace_owners(request, budget));
  // A step that fails here discards even a finished answer.
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  return answer;
}

}  // namespace brennholt::frames
