#pragma once
// One boolean operation of the polygon clipping library on flat integer point arrays, with a
// cancel callback that the library's sweep polls: once per scanbeam and once per
// intersection found. A non-zero answer of the callback raises an error inside the library,
// which abandons the operation; the shim then answers no result.
//
// The polls reach the sweep through two of the library's internal calls, which it makes
// through its procedure linkage table: this shim defines both (so that the program's
// definitions take their place), polls, and forwards to the library's own.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brennholt::frames {

// Non-zero: stop.
using ClipCancelCallback = std::int32_t (*)(void* context);

// The paths of a result (each a list of (x, y) pairs), the number of contours of the
// library's result tree (outer contours and holes alike) and of its outermost contours
// (those inside no other).
struct ClipResult {
  std::vector<std::vector<std::int64_t>> paths;
  std::size_t node_total = 0;
  std::size_t outermost = 0;
};

// `clip_type`: 0 intersection, 1 union, 2 difference, 3 xor; `fill_type` for subject and
// clip alike: 0 even-odd, 1 non-zero, 2 positive, 3 negative. Coordinates hold x0, y0, x1,
// y1, … of all paths in order; counts the points of each path. Null on failure or cancel.
ClipResult* clip_paths_cancellable(const std::int64_t* subject, const std::size_t* subject_counts,
                                   std::size_t subject_paths, const std::int64_t* clip,
                                   const std::size_t* clip_counts, std::size_t clip_paths, int clip_type,
                                   int fill_type, ClipCancelCallback cancel, void* context) noexcept;
std::size_t clip_result_path_count(const ClipResult* result) noexcept;
std::size_t clip_result_path_len(const ClipResult* result, std::size_t path) noexcept;
void clip_result_point(const ClipResult* result, std::size_t path, std::size_t point, std::int64_t* x,
                       std::int64_t* y) noexcept;
std::size_t clip_result_node_total(const ClipResult* result) noexcept;
std::size_t clip_result_outermost(const ClipResult* result) noexcept;
void clip_result_free(ClipResult* result) noexcept;

// Returns when the calling thread has no callback or it answers 0; otherwise throws
// std::runtime_error("clipper cancelled").
void check_clip_cancel();

// How often the library's sweep reached each poll on this thread while a callback was set.
struct ClipPolls {
  std::uint64_t scanbeams = 0;
  std::uint64_t intersections = 0;
};
ClipPolls clip_polls_on_this_thread();

}  // namespace brennholt::frames
