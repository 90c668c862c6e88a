/*
 * Searches for the best chain of spans from the first node to the last, stopping whenever a span
 * needs a verdict from outside. The table dp holds for each node the best chain found so far: its
 * member count, its cost and the node before it. Each call restores the state, books the verdict
 * on the pending span, and moves on to the next span worth asking about. When none is left, the
 * parents are followed back from the last node. As no state is kept between calls, whatever comes
 * back is checked before use.
 */
#include "frames/frame_chain.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "frames/frame_direction.hpp"
#include "frames/frame_fit.hpp"

namespace brennholt::frames {
namespace {

constexpr double kMaxWidth = 1'000;
constexpr double kShortestSpan = 0.1;
constexpr double kMostCost = 3.500001;

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

using Span = std::array<std::size_t, 2>;

bool valid_request(const chain::Request& r) {
  return r.nodes.size() >= 2 && r.nodes.size() <= kMaxChainNodes &&
         std::ranges::all_of(r.nodes, [](const Point& p) { return valid_frame_point(p); }) && std::isfinite(r.width) &&
         r.width > 0 && r.width <= kMaxWidth && valid_fit_region(r.polys) && valid_fit_drilling(r.drilling);
}

// Checks the invariants of the table. Each member advances by at least one node, so a chain to
// node k has at most k members and its parent lies before k. Nodes beyond j cannot have an entry
// yet.
bool valid_state(const chain::State& s, std::size_t n) {
  if (s.dp.size() != n || s.j < 1 || s.j > n || s.i > s.j) return false;
  const auto& origin = s.dp[0];
  if (!origin || origin->count != 0 || origin->cost != 0 || origin->parent != 0) return false;
  for (std::size_t k = 0; k < n; ++k) {
    if (!s.dp[k]) continue;
    const chain::Cell& cell = *s.dp[k];
    if (!std::isfinite(cell.cost) || cell.cost < 0 || cell.count > k || k > s.j) return false;
    if (k > 0 && (cell.count < 1 || cell.parent >= k)) return false;
  }
  return true;
}

// Takes the page's verdict on the pending span into the state.
FrameStatus take_answer(const chain::Request& request, chain::State& state) {
  const std::size_t n = request.nodes.size();
  const Span pending = *state.pending;
  const auto [p, q] = pending;
  // The pending span must be the one the loop stopped at, and its first node must be reached,
  // since that node's entry is read below.
  if (p != state.i || q != state.j || !(p < q && q < n) || !state.dp[p]) return fault("Invalid pending frame span");
  if (!request.answer) return fault("Missing frame chain answer");
  if (request.answer->span != pending) return fault("Invalid pending frame span");
  // An answer without a cost means that the span cannot be used; the table stays as it is and the
  // search goes on.
  if (const auto& cost = request.answer->cost) {
    if (!std::isfinite(*cost) || *cost < 0 || *cost > kMostCost) return fault("Invalid frame chain answer");
    const chain::Cell candidate{state.dp[p]->count + 1, state.dp[p]->cost + *cost, p};
    auto& entry = state.dp[q];
    // Fewer members win whatever the cost: 2 members at 5.5 replace 3 at 4.0. Cost decides only
    // between equal counts, and a full tie keeps the older entry.
    if (!entry || candidate.count < entry->count || (candidate.count == entry->count && candidate.cost < entry->cost))
      entry = candidate;
  }
  // This may bring i up to j; the loop in run_frame_chain then goes on to the next j.
  state.i += 1;
  state.pending.reset();
  return {};
}

FrameResult<chain::Reply> ask(const chain::Request& request, chain::State state, const std::atomic<bool>& stop) {
  // Both end nodes belong to the stretch, so i = 2 and j = 5 give 4 nodes.
  const std::span<const Point> stretch(request.nodes.data() + state.i, state.j - state.i + 1);
  auto direction = span_direction(stretch, stop);
  if (!direction) return std::unexpected(direction.error());
  const FitInput input{request.nodes[state.i], request.nodes[state.j], request.width, direction->vertical, direction->x,
                       &request.polys, request.exact_polys ? &*request.exact_polys : nullptr, &request.drilling};
  auto groups = fit_member_groups(input, stop);
  if (!groups) return std::unexpected(groups.error());
  const Span span{state.i, state.j};
  state.pending = span;
  return chain::Reply{std::move(state), span, std::move(*groups), std::nullopt, false};
}

// Follows the parents back from the last node. With 6 nodes and parents 5 to 3 to 0, it collects
// {3, 5} and {0, 3} and reverses them. If the last node was never reached, the reply is still
// marked as done but holds no chain.
FrameResult<chain::Reply> finish(chain::State state, FrameWorkBudget& budget) {
  const std::size_t n = state.dp.size();
  std::optional<std::vector<Span>> found;
  if (state.dp[n - 1]) {
    std::vector<Span> spans;
    for (std::size_t k = n - 1; k != 0;) {
      if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
      if (!state.dp[k]) return fault("Broken frame chain state");
      const std::size_t p = state.dp[k]->parent;
      // Each step must go to a lower node, which guarantees that the walk ends.
      if (p >= k) return fault("Invalid frame chain parent");
      spans.push_back({p, k});
      k = p;
    }
    std::ranges::reverse(spans);
    found = std::move(spans);
  }
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  // With j at n, sending this state back skips the search and gives the finished chain again.
  state.j = n;
  state.pending.reset();
  return chain::Reply{std::move(state), std::nullopt, {}, std::move(found), true};
}

}  // namespace

ChainDp new_chain_dp(std::size_t nodes) { return ChainDp(nodes); }

bool chain_span_may_improve(const ChainDp& dp, std::size_t j, std::size_t count) {
  // An equal count is let through because the new chain may still cost less.
  return !dp[j] || dp[j]->count >= count + 1;
}

FrameResult<chain::Reply> run_frame_chain(const chain::Request& request, const std::atomic<bool>& stop) {
  if (stop.load(std::memory_order_relaxed)) return fault(kStoppedText);
  if (!valid_request(request)) return fault("Invalid frame chain input");
  const std::size_t n = request.nodes.size();
  chain::State state;
  if (!request.state) {
    if (request.answer) return fault("Unexpected frame chain answer");
    state.dp = new_chain_dp(n);
    state.dp[0] = chain::Cell{0, 0, 0};
    state.i = 0;
    state.j = 1;
  } else {
    state = *request.state;
    if (!valid_state(state, n)) return fault("Invalid frame chain state");
    if (state.pending) {
      if (auto taken = take_answer(request, state); !taken) return std::unexpected(taken.error());
    } else if (request.answer) {
      return fault("Unexpected frame chain answer");
    }
  }
  FrameWorkBudget budget(stop, 1);
  // The order matters: all spans ending at a node are settled before any span starting there is
  // considered, so the entry read as the start is final.
  for (; state.j < n; ++state.j, state.i = 0) {
    for (; state.i < state.j; ++state.i) {
      if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
      const auto& from = state.dp[state.i];
      // Each span skipped here saves a round trip: its start is unreached, it would need more
      // members than the entry has, or it is shorter than 0.1.
      if (from && chain_span_may_improve(state.dp, state.j, from->count) &&
          frame_distance(request.nodes[state.i], request.nodes[state.j]) >= kShortestSpan)
        return ask(request, std::move(state), stop);
    }
  }
  return finish(std::move(state), budget);
}

}  // namespace brennholt::frames
