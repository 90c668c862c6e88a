#pragma once
// What the brace command measures of a brace between the two rails (its axis runs from
// (topX, top rail) to (bottomX, bottom rail), its strip is a profile wide): how much of it
// lies behind letter material, whether a letter can be screwed to it, and the best vertical
// brace near a target.

#include <optional>
#include <span>
#include <vector>

#include "frames/frame_work_budget.hpp"
#include "frames/letter_index.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

namespace braces = models::frame_braces;

struct BraceAxis {
  double top_x = 0;
  double bottom_x = 0;
};

inline BraceAxis axis_of(const braces::Brace& brace) { return {brace.top_x, brace.bottom_x}; }
inline double mid_x(const BraceAxis& brace) { return (brace.top_x + brace.bottom_x) / 2; }

inline constexpr std::string_view kHiddenFraction = "hiddenFraction";

// A letter of the request with its rings indexed once for the many clearance tests of a search.
struct BraceLetter {
  const braces::Part* part = nullptr;
  LetterIndex rings;
};

std::vector<BraceLetter> index_brace_letters(std::span<const braces::Part> parts);

// The share of 72 samples along the strip (24 fractions across three offsets) that lie in
// some letter's material.
FrameResult<double> brace_hidden_fraction(BraceAxis brace, std::span<const BraceLetter> letters,
                                          const braces::Request& request, FrameWorkBudget& budget);

// Whether a hole can be drilled through the brace into the letter, away from both rails;
// false without drilling settings.
FrameResult<bool> brace_supports_part(BraceAxis brace, const BraceLetter& letter, const braces::Request& request,
                                      FrameWorkBudget& budget);

struct BraceWindow {
  double lo = 0;
  double hi = 0;
};

// The vertical brace near `target` most hidden behind the letters considered, then deepest
// in their material, then nearest the target; none when no candidate is admissible. It
// keeps two profile widths from every existing brace and, given `support`, holds that letter.
FrameResult<std::optional<braces::Brace>> find_vertical_brace(const braces::Request& request,
                                                              std::span<const BraceLetter> letters, double target,
                                                              std::span<const BraceAxis> existing,
                                                              std::optional<BraceWindow> window,
                                                              const BraceLetter* support, FrameWorkBudget& budget);

}  // namespace brennholt::frames
