/*
 * Builds the requests in two layers. Each letter is drawn as a glyph, turned to all requested
 * angles in one call and copied into an item with one variant per turn; the sheet request collects
 * these items. The container request starts from a sheet request and adds the cells blocked by an
 * elliptic outline. A failure in turning or preparing is thrown as a runtime_error.
 */
#include "bench/raster/fresh_requests.hpp"

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench/raster/letters.hpp"
#include "nesting/raster/cluster_variants.hpp"
#include "nesting/raster/container_prepare.hpp"

namespace brennholt::bench {
namespace {

namespace fresh = models::fullnest_fresh;
namespace cv = models::cluster_variants;

constexpr double kPi = 3.14159265358979323846;
const raster::CancelFlag kRunning{false};

// Multiplies instead of adding up, so rounding does not accumulate. The 1e-9 keeps a multiple that
// rounds to just below 360 from repeating 0°. The step must be positive, or the loop would not
// end.
std::vector<models::prefill::Angle> angles_by(double step) {
  std::vector<models::prefill::Angle> angles;
  for (int i = 0; i * step < 360 - 1e-9; ++i) {
    const double angle = i * step, radians = angle * kPi / 180;
    angles.push_back({angle, std::cos(radians), std::sin(radians)});
  }
  return angles;
}

// The item of one letter: its turned copies as the workbench receives them from the
// cluster variants service, each with its source runs and the gap pad.
fresh::Item letter_item(std::uint64_t index, const Glyph& glyph, const std::vector<models::prefill::Angle>& angles) {
  cv::Request cluster;
  cluster.parts.push_back({0, 0, static_cast<std::uint64_t>(glyph.w), static_cast<std::uint64_t>(glyph.h), 0, glyph.rows});
  cluster.angles = angles;
  auto turned = raster::build_cluster_variants(cluster, kRunning);
  if (!turned) throw std::runtime_error(turned.error());

  fresh::Item item;
  item.item_index = index;
  // Each pixel covers 0.25 mm², so 1,000 pixels give 250.
  item.area = static_cast<double>(material_pixels(glyph)) * kSheetResMm * kSheetResMm;
  for (const cv::Variant& turn : *turned) {
    fresh::Variant variant;
    // Read before the push_back below, so it equals the variant's position.
    variant.variant_index = item.variants.size();
    variant.angle = turn.angle;
    // Rounded up so that a fractional size still fits: 100.2 becomes 101.
    variant.w = static_cast<std::int32_t>(std::ceil(turn.w));
    variant.h = static_cast<std::int32_t>(std::ceil(turn.h));
    for (const cv::VariantPart& part : turn.parts) {
      fresh::Shape shape;
      shape.x = static_cast<std::int32_t>(part.x);
      shape.y = static_cast<std::int32_t>(part.y);
      shape.w = part.w;
      shape.h = part.h;
      shape.lab_pad = kSheetGapPx;
      // The gap is added on both sides, so a width of 100 gives 108; the runs themselves stay
      // unpadded.
      shape.lab_dw = shape.w + 2 * kSheetGapPx;
      shape.lab_dh = shape.h + 2 * kSheetGapPx;
      shape.lab_source_runs = part.runs;
      shape.lab_preserve_holes = true;  // the workbench's default: parts may nest inside others
      variant.parts.push_back(std::move(shape));
    }
    item.variants.push_back(std::move(variant));
  }
  return item;
}

}  // namespace

fresh::Request letters_sheet_request(double angle_step, int items) {
  fresh::Request request;
  request.gw = kSheetW;
  request.gh = kSheetH;
  request.res_mm = kSheetResMm;
  request.gap_px = kSheetGapPx;
  const auto angles = angles_by(angle_step);
  // With the fixed seed and one draw per letter, a shorter request holds the first letters of a
  // longer one.
  std::mt19937 random(42);
  std::uniform_int_distribution<std::int32_t> height_mm(60, 140);
  for (int i = 0; i < items; ++i) {
    const Glyph glyph = letter(i, static_cast<std::int32_t>(height_mm(random) / kSheetResMm));
    request.items.push_back(letter_item(static_cast<std::uint64_t>(i), glyph, angles));
  }
  return request;
}

fresh::Request letters_container_request(int items) {
  fresh::Request request = letters_sheet_request(90, items);
  request.remnant_search = true;
  // The offcut: an ellipse filling the sheet, shrunk by the gap at its edge.
  models::ContainerPrepareRequest container{kSheetW, kSheetH, kSheetGapPx, {}};
  for (std::int32_t y = 0; y < kSheetH; ++y) {
    std::vector<models::Run> row;
    // Runs from -1 at the top row, which stays empty but is still added, to 0 at row 1525, whose
    // run is 0 to 4099.
    const double dy = (y - kSheetH / 2.0) / (kSheetH / 2.0);
    if (std::fabs(dy) < 1) {
      const double half = kSheetW / 2.0 * std::sqrt(1 - dy * dy);
      row.push_back(
          {static_cast<std::int32_t>(kSheetW / 2.0 - half), static_cast<std::int32_t>(kSheetW / 2.0 + half) - 1});
    }
    container.allowed_runs.add_row(row);
  }
  auto prepared = raster::prepare_container_raster(container);
  if (!prepared) throw std::runtime_error(prepared.error());
  request.blocked_runs = std::move(prepared->blocked_runs);
  return request;
}

}  // namespace brennholt::bench
