#pragma once
// The brace layout of one frame: structural braces spread evenly over the lettering (chosen
// among braces that follow letter strokes or stand behind letter material, or the user's own
// braces instead), then, when the rails lie far apart, a vertical support for every letter
// no member holds and a brace along every tracked stroke no member follows.

#include <string>
#include <vector>

#include "frames/brace_measures.hpp"
#include "frames/frame_shapes.hpp"

namespace brennholt::frames {

inline constexpr std::size_t kMaxPlanBraces = 100;
inline constexpr std::size_t kMaxBracePool = 512;

// A stroke that crosses all nine scan levels between the rails: its samples (fraction of the
// rail gap, x) and the line x = top + f · (bottom − top) fitted through them.
struct StrokeCandidate {
  std::vector<std::pair<double, double>> samples;
  BraceAxis axis;
};

using StrokeTrack = std::vector<std::pair<double, double>>;

// Least-squares lines through the tracks that reached all nine levels.
std::vector<StrokeCandidate> fit_stroke_lines(const std::vector<StrokeTrack>& tracks);

// The base, or the base with "-2", "-3", … : the first that no brace of `answer` bears as its id.
std::string unique_brace_id(const std::string& base, const std::vector<braces::Brace>& answer);

FrameResult<std::vector<braces::Brace>> place_frame_braces(const braces::Request& request, FrameWorkBudget& budget);

}  // namespace brennholt::frames
