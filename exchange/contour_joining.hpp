#pragma once
// Open curves that meet end to end (within the join gap) become one contour; a chain whose ends
// meet is closed. The ends are found through a grid of the end points, so joining takes time in
// proportion to the pieces whatever order the drawing lists them in.

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "exchange/native_curve.hpp"

namespace brennholt::exchange {

// End points looked at in the grid, over one import. Each end of a drawing needs a few looks,
// whatever the order of its pieces; only crowds of ends packed within a few gaps of each other
// without meeting cost more, and the 12,000 entities an import may hold stay far below it.
inline constexpr std::size_t kMaxJoinWork = 20'000'000;

// Whether two ends meet: they are closer than the join gap.
bool ends_meet(Vec2 p, Vec2 q);

// Closes a contour whose ends meet. Its last analysis point moves onto its first (by less than
// the join gap), so that the closing leaves no sliver of a segment beside its first one.
void close_loop(DxfContour& contour);

// Joins open contours that meet end to end, whatever their entities. Each contour, in list
// order, takes the first later contour with an end at one of its own ends (its end tried
// before its start, the other's start before its end; meeting at its start reverses it), then
// the next, until none is left or it closes. The joined contours leave the list; the native
// entities follow in the order they were joined and are never reversed, and the contour's path
// lists them in the order its points run. Answers the end points looked at; more than
// `max_work` refuses the drawing.
std::expected<std::size_t, std::string> join_open_contours(std::vector<DxfContour>& contours,
                                                           std::size_t max_work = kMaxJoinWork);

}  // namespace brennholt::exchange
