#pragma once
// The shape of a welded frame of square tube: two rails, a side post at each end unless
// switched off, braces between the rails and overhang supports beyond them, and the union
// of all these bars (the frame's outline, its window as a hole).

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

inline constexpr std::string_view kRailTooShortText = "Труба має бути не коротшою за дві ширини профілю.";
inline constexpr std::string_view kNoClosedFrameText = "Не вдалося побудувати замкнену раму.";

FrameResult<models::frame_rails::ShapeAnswer> build_frame_shape(const models::frame_rails::ShapeRequest& request,
                                                                 FrameWorkBudget& budget);

}  // namespace brennholt::frames
