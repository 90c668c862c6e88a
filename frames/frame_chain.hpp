#pragma once
// The support chain: the fewest straight members (then the least total cost) that carry a
// polyline of nodes behind a letter, each member a fitted strip between two nodes. The page
// judges each span's fitting proposals; the search runs here as a resumable dialogue: one
// call asks about one span, or answers the finished chain, and the page sends the state back
// with its verdict.

#include <atomic>
#include <optional>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

namespace chain = models::frame_chain;

using ChainDp = std::vector<std::optional<chain::Cell>>;

inline constexpr std::size_t kMaxChainNodes = 500;

// All entries empty.
ChainDp new_chain_dp(std::size_t nodes);
// Whether a chain of `count` + 1 members could improve the entry of node j.
bool chain_span_may_improve(const ChainDp& dp, std::size_t j, std::size_t count);

FrameResult<chain::Reply> run_frame_chain(const chain::Request& request, const std::atomic<bool>& stop);

}  // namespace brennholt::frames
