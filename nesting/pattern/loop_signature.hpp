#pragma once
// Signatures of a part given as polygon loops and as a raster. A loop's text is made of its
// edge lengths in 0.2-millimetre steps and its whole-degree turns, the same however the loop
// is moved, turned, started or walked (mirror images differ); a part's VECTOR signature
// "V:<hash>:<loops>" joins its loops' texts. A part without a usable loop gets the RASTER
// signature "R:" and its raster identity, which is exact: the same width, height, pixel
// count and mask bytes give the same text.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/pattern_records.hpp"
#include "nesting/pattern/signature_text.hpp"

namespace brennholt::pattern {

inline constexpr std::size_t kMaxLoopPoints = 100'000;
inline constexpr std::string_view kInvalidFamilyLoop = "Invalid Pattern family loop";
inline constexpr std::string_view kVectorMode = "VECTOR";
inline constexpr std::string_view kRasterMode = "RASTER";

struct FamilySignature {
  std::string text;
  std::string_view mode;  // kVectorMode or kRasterMode
};

// "<w>x<h>:<count>:<FNV-1a of the sizes' low bytes and the mask>".
std::string raster_identity(const models::pattern_family::Part& part);

std::expected<FamilySignature, std::string> part_family_signature(const models::pattern_family::Part& part,
                                                                  double upm, FamilyBudget& budget);

// Without a closing repeat of the first point, and without points within the tolerance
// of the point kept before them.
std::expected<std::vector<PlanarVector>, std::string> clean_loop_points(std::span<const models::StrictPoint> points,
                                                                        double upm, FamilyBudget& budget);

// The smallest rotation of the loop's edge tokens ("<length>,<turn>"), followed by ";".
std::expected<std::string, std::string> polygon_loop_signature(std::span<const PlanarVector> points, double upm,
                                                               FamilyBudget& budget);

}  // namespace brennholt::pattern
