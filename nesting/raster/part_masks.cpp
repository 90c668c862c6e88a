#include "nesting/raster/part_masks.hpp"

#include <vector>

#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::raster {
namespace {

// Row by row, the pixels of `filled` that are not in `grown`; both in normal form.
std::expected<RunRows, std::string> subtract_rows(const RunRows& filled, const RunRows& grown, std::uint64_t& pixels,
                                                  const CancelFlag& stop) {
  RunRows holes;
  std::vector<Run> row_out;
  for (std::size_t y = 0; y < filled.row_count(); ++y) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    row_out.clear();
    const auto minuend = filled.row(y);
    const auto subtrahend = grown.row(y);
    std::size_t d = 0;
    for (Run run : minuend) {
      while (d < subtrahend.size() && subtrahend[d].end < run.start) ++d;
      while (d < subtrahend.size() && subtrahend[d].start <= run.end) {
        if (run.start < subtrahend[d].start) row_out.push_back({run.start, subtrahend[d].start - 1});
        run.start = std::max(run.start, subtrahend[d].end + 1);
        ++d;
      }
      if (run.start <= run.end) row_out.push_back(run);
      // A subtrahend run that reaches past this run may cut the next one too.
      if (d > 0 && subtrahend[d - 1].end > run.end) --d;
    }
    for (const Run& run : row_out) pixels += static_cast<std::uint64_t>(run.end - run.start + 1);
    holes.add_row(row_out);
  }
  holes.shrink_to_fit();
  return holes;
}

}  // namespace

std::expected<models::PartMasks, std::string> build_part_masks(const models::PartMasksRequest& request,
                                                               const CancelFlag& stop) {
  // The gap disk: a part placed outside the grown footprint keeps its pixel centres the radius
  // plus one away on diagonals as along rows and columns.
  auto grown = prepare_part_raster(request.w, request.h, request.radius, request.source, true, stop, GrowthDisk::gap);
  if (!grown) return std::unexpected(grown.error());
  const auto r = static_cast<std::uint64_t>(request.radius);
  models::PartMasks masks;
  masks.dw = request.w + 2 * r;
  masks.dh = request.h + 2 * r;
  masks.dilated_runs = std::move(grown->dilated);

  auto filled = prepare_part_raster(masks.dw, masks.dh, 0, masks.dilated_runs, false, stop);
  if (!filled) return std::unexpected(filled.error());
  auto holes = subtract_rows(filled->base, masks.dilated_runs, masks.hole_pixels, stop);
  if (!holes) return std::unexpected(holes.error());
  masks.hole_runs = std::move(*holes);

  if (r == 0) {
    masks.solid_runs = std::move(filled->base);
  } else {
    auto solid = prepare_part_raster(request.w, request.h, 0, request.source, false, stop);
    if (!solid) return std::unexpected(solid.error());
    masks.solid_runs = std::move(solid->base);
  }
  return masks;
}

}  // namespace brennholt::raster
