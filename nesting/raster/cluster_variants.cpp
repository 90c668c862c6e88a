/*
 * Turns a cluster of parts, given as runs of set pixels, to each requested angle, and returns the
 * turned box with each part's new runs and position. The parts are first checked, decoded into
 * byte bitmaps and measured as one cluster; then each angle redraws each bitmap and encodes it as
 * runs again. Quarter turns move pixels exactly, while other angles sample the source. Pixel and
 * run counters cover the whole call, so the limits hold for the total and not per part. A failed
 * check or a raised stop flag ends the call with a text and no partial result.
 */
#include "nesting/raster/cluster_variants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace brennholt::raster {
namespace {

namespace cv = models::cluster_variants;
using models::Run;
using models::RunRows;

constexpr std::size_t kMaxParts = 10'000;
constexpr std::size_t kMaxAngles = 720;
constexpr std::uint64_t kMaxSide = 32'768;
constexpr double kMaxOffset = 1'000'000'000.0;
constexpr double kMaxArea = 1e15;
constexpr std::uint64_t kMaxInputPixels = 50'000'000;
constexpr std::uint64_t kMaxOutputPixels = 100'000'000;
constexpr std::uint64_t kMaxRuns = 2'000'000;  // input runs, and output runs, each over the call
// Row loops look at the stop flag every 64 rows, so a large part can be interrupted without
// testing the flag for every row.
constexpr std::size_t kStopRowStride = 64;
constexpr double kUnitTolerance = 1e-10;
// Allows for a cosine or sine that rounding has pushed just above 1.
constexpr double kTrigLimit = 1.000000000001;
// Measured in quarter turns, not degrees: 1e-9 of a quarter is 9e-8 degrees.
constexpr double kQuarterTolerance = 1e-9;

const std::string kInvalidRequest = "Invalid cluster variant request";
const std::string kInvalidPart = "Invalid cluster variant part";
const std::string kInvalidRuns = "Invalid cluster variant runs";
const std::string kInvalidAngle = "Invalid cluster variant angle";
const std::string kPixelLimit = "Cluster variant pixel limit";
const std::string kRunLimit = "Cluster variant run limit";
const std::string kWorkLimit = "Cluster variant work limit";
const std::string kOutputLimit = "Cluster variant output limit";

// Sticks at the largest value instead of wrapping round; a wrapped sum would look small and slip
// under a limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Tests by division before multiplying, because the product itself could already have wrapped. The
// check for a = 0 avoids dividing by zero.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

// One part's material as bytes, row by row.
struct Bitmap {
  std::uint64_t w = 0;
  std::uint64_t h = 0;
  std::vector<std::uint8_t> cells;
  // There is no bounds check, so callers must keep x below w and y below h.
  bool at(std::uint64_t x, std::uint64_t y) const { return cells[y * w + x] != 0; }
};

// Decodes runs with inclusive ends. They must lie inside the row, in ascending order and without
// overlap, though one may start right after another ends: 0..2 then 3..5 is accepted, 0..3 then
// 3..5 is not. The counter belongs to the caller and grows over all parts.
std::expected<Bitmap, std::string> fill_bitmap(const cv::Part& part, std::uint64_t& run_count, const CancelFlag& stop) {
  Bitmap bitmap{part.w, part.h, std::vector<std::uint8_t>(part.w * part.h, 0)};
  const auto w = static_cast<std::int64_t>(part.w);
  for (std::size_t y = 0; y < part.h; ++y) {
    if (y % kStopRowStride == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    // Reset for each row to -1, so that a run starting at column 0 passes the order check.
    std::int64_t previous_end = -1;
    for (const Run& run : part.runs.row(y)) {
      if (++run_count > kMaxRuns) return std::unexpected(kRunLimit);
      if (run.start < 0 || run.start > run.end || run.end >= w || run.start <= previous_end)
        return std::unexpected(kInvalidRuns);
      previous_end = run.end;
      // The end is inclusive, hence the + 1: run 3..5 fills three cells.
      std::fill_n(bitmap.cells.begin() + static_cast<std::ptrdiff_t>(y * part.w + static_cast<std::uint64_t>(run.start)),
                  run.end - run.start + 1, std::uint8_t{1});
    }
  }
  return bitmap;
}

// fill_bitmap relies on this check: the row count must equal h because it reads one row of runs
// for each y. With sides of at most 32,768 the product w × h stays within 2^30, so it cannot
// overflow.
bool part_in_range(const cv::Part& part) {
  return part.w >= 1 && part.w <= kMaxSide && part.h >= 1 && part.h <= kMaxSide && part.runs.row_count() == part.h &&
         std::isfinite(part.x) && std::isfinite(part.y) && std::abs(part.x) <= kMaxOffset &&
         std::abs(part.y) <= kMaxOffset && std::isfinite(part.area) && part.area >= 0 && part.area <= kMaxArea;
}

// The cosine and sine are checked against each other, as a unit vector, and not against the angle.
// The caller has to supply a pair that belongs to it.
bool angle_in_range(const models::prefill::Angle& a) {
  return std::isfinite(a.angle) && std::isfinite(a.c) && std::isfinite(a.s) && a.angle >= 0 && a.angle < 360 &&
         std::abs(a.c) <= kTrigLimit && std::abs(a.s) <= kTrigLimit && std::abs(a.c * a.c + a.s * a.s - 1) <= kUnitTolerance;
}

// The side of a turned box in whole pixels: rounded up, at least one.
std::uint64_t whole_side(double extent) { return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(extent))); }

// Halves go up on both sides of zero: -2.5 gives -2, where std::round would give -3. Positions are
// therefore rounded in the same direction wherever they lie.
double round_half_up(double d) {
  const double floor = std::floor(d);
  return d - floor < 0.5 ? floor : floor + 1;
}

// A quarter turn k (clockwise on screen) of a bitmap, written into `out` of the turned size.
std::expected<void, std::string> turn_quarter(const Bitmap& source, int k, Bitmap& out, const CancelFlag& stop) {
  const std::uint64_t w = source.w;
  const std::uint64_t h = source.h;
  for (std::uint64_t j = 0; j < h; ++j) {
    if (j % kStopRowStride == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    for (std::uint64_t i = 0; i < w; ++i) {
      if (!source.at(i, j)) continue;
      std::uint64_t col = i;
      std::uint64_t row = j;
      // For a source 3 wide and 2 high, pixel (0, 0) goes to column 1, row 0 for k = 1, the top
      // right corner of the 2 × 3 result, and to column 0, row 2 for k = 3, the bottom left. k = 0
      // copies the pixel. Each source pixel gets its own target, so no holes appear.
      switch (k) {
        case 1: col = h - 1 - j, row = i; break;
        case 2: col = w - 1 - i, row = h - 1 - j; break;
        case 3: col = j, row = w - 1 - i; break;
        default: break;
      }
      out.cells[row * out.w + col] = 1;
    }
  }
  return {};
}

// Any other angle: each output pixel takes the source pixel under its centre, turned back.
std::expected<void, std::string> turn_sampled(const Bitmap& source, double c, double s, Bitmap& out,
                                              const CancelFlag& stop) {
  const double w = static_cast<double>(source.w);
  const double h = static_cast<double>(source.h);
  // Must be the same box that the caller used to size the output, or the picture would be shifted
  // or cut off.
  const TurnedBox box = rotated_rect_bounds(0, 0, w, h, w / 2, h / 2, c, s);
  for (std::uint64_t r = 0; r < out.h; ++r) {
    if (r % kStopRowStride == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    // Offset of the output pixel's centre from the part's centre; the + 0.5 moves from the pixel's
    // corner to its middle.
    const double dy = box.min_y + static_cast<double>(r) + 0.5 - h / 2;
    for (std::uint64_t q = 0; q < out.w; ++q) {
      const double dx = box.min_x + static_cast<double>(q) + 0.5 - w / 2;
      // This is the inverse turn, from output back to source. Going through the output pixels
      // fills each one at most once and leaves no gaps, which pushing source pixels forward could
      // do.
      const double i = std::floor(w / 2 + c * dx + s * dy);
      const double j = std::floor(h / 2 - s * dx + c * dy);
      // The corners of the turned box lie outside the part. The test is made on doubles, because
      // converting a negative value to an unsigned index would be undefined.
      if (i < 0 || j < 0 || i >= w || j >= h) continue;
      if (source.at(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(j))) out.cells[r * out.w + q] = 1;
    }
  }
  return {};
}

// Encodes a bitmap as the longest possible runs with inclusive ends. The run counter is the
// caller's and adds up over all parts and angles.
std::expected<RunRows, std::string> bitmap_runs(const Bitmap& bitmap, std::uint64_t& run_count, const CancelFlag& stop) {
  RunRows rows;
  for (std::uint64_t y = 0; y < bitmap.h; ++y) {
    if (y % kStopRowStride == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    // Opened for empty rows too, so the result has exactly as many rows as the bitmap.
    rows.begin_row();
    std::uint64_t x = 0;
    while (x < bitmap.w) {
      if (!bitmap.at(x, y)) {
        ++x;
        continue;
      }
      const std::uint64_t start = x;
      while (x < bitmap.w && bitmap.at(x, y)) ++x;
      if (++run_count > kMaxRuns) return std::unexpected(kOutputLimit);
      rows.add_run() = {static_cast<std::int32_t>(start), static_cast<std::int32_t>(x - 1)};
    }
  }
  rows.shrink_to_fit();
  return rows;
}

// The decoded parts and their common box. Bitmaps stand in the same order as the request's parts
// and are matched by index. The area is the plain sum of the parts' stated areas, with no pixels
// counted.
struct Cluster {
  std::vector<Bitmap> bitmaps;
  double min_x = 0;
  double min_y = 0;
  double width = 0;
  double height = 0;
  double area = 0;
};

std::expected<Cluster, std::string> read_cluster(const cv::Request& request, const CancelFlag& stop) {
  Cluster cluster;
  // Starting from infinities lets the first part set the box. With no parts the width would come
  // out as minus infinity, so the caller must refuse an empty list beforehand.
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = max_x;
  cluster.min_x = std::numeric_limits<double>::infinity();
  cluster.min_y = cluster.min_x;
  std::uint64_t pixels = 0;
  std::uint64_t runs = 0;
  for (const cv::Part& part : request.parts) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    if (!part_in_range(part)) return std::unexpected(kInvalidPart);
    // Added up and checked before fill_bitmap allocates, so a request that is too large costs no
    // memory.
    pixels = saturating_add(pixels, part.w * part.h);
    if (pixels > kMaxInputPixels) return std::unexpected(kPixelLimit);
    auto bitmap = fill_bitmap(part, runs, stop);
    if (!bitmap) return std::unexpected(bitmap.error());
    cluster.bitmaps.push_back(std::move(*bitmap));
    cluster.area += part.area;
    cluster.min_x = std::min(cluster.min_x, part.x);
    cluster.min_y = std::min(cluster.min_y, part.y);
    max_x = std::max(max_x, part.x + static_cast<double>(part.w));
    max_y = std::max(max_y, part.y + static_cast<double>(part.h));
  }
  cluster.width = max_x - cluster.min_x;
  cluster.height = max_y - cluster.min_y;
  return cluster;
}

}  // namespace

// Turns the four corners about (cx, cy) and takes their extremes. A 4 × 2 box at the origin,
// turned about (2, 1) with c = 0 and s = 1, covers x from 1 to 3 and y from -1 to 3, so min_y can
// be negative.
TurnedBox rotated_rect_bounds(double left, double top, double width, double height, double cx, double cy, double c,
                              double s) {
  TurnedBox box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const auto& [x, y] : {std::pair{left, top}, std::pair{left + width, top}, std::pair{left + width, top + height},
                            std::pair{left, top + height}}) {
    const double tx = cx + (x - cx) * c - (y - cy) * s;
    const double ty = cy + (x - cx) * s + (y - cy) * c;
    box = {std::min(box.min_x, tx), std::min(box.min_y, ty), std::max(box.max_x, tx), std::max(box.max_y, ty)};
  }
  return box;
}

std::expected<std::vector<cv::Variant>, std::string> build_cluster_variants(const cv::Request& request,
                                                                           const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  // An empty list of angles is allowed and gives an empty result, but the parts are still read and
  // checked.
  if (request.parts.empty() || request.parts.size() > kMaxParts || request.angles.size() > kMaxAngles)
    return std::unexpected(kInvalidRequest);
  auto cluster = read_cluster(request, stop);
  if (!cluster) return std::unexpected(cluster.error());
  const double W = cluster->width;
  const double H = cluster->height;

  std::vector<cv::Variant> variants;
  std::uint64_t output_pixels = 0;
  std::uint64_t output_runs = 0;
  for (const models::prefill::Angle& angle : request.angles) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    if (!angle_in_range(angle)) return std::unexpected(kInvalidAngle);
    // An angle just under 360 counts as a quarter turn too: 359.99999999999 / 90 rounds to 4, and
    // 4 % 4 gives k = 0.
    const double q = std::round(angle.angle / 90);
    const bool quarter = std::abs(angle.angle / 90 - q) < kQuarterTolerance;
    const int k = quarter ? static_cast<int>(static_cast<std::int64_t>(q) % 4) : 0;
    const TurnedBox turned_cluster = rotated_rect_bounds(0, 0, W, H, W / 2, H / 2, angle.c, angle.s);

    cv::Variant variant;
    // Near-quarter angles are reported as the exact multiple of 90 that was drawn.
    variant.angle = quarter ? k * 90.0 : angle.angle;
    variant.area = cluster->area;
    // A quarter turn only swaps the sides, so they keep a fractional size that comes from
    // fractional part offsets. Other angles get whole pixels, rounded up so that the turned box
    // fits.
    if (quarter) {
      variant.w = k % 2 == 0 ? W : H;
      variant.h = k % 2 == 0 ? H : W;
    } else {
      variant.w = static_cast<double>(whole_side(turned_cluster.max_x - turned_cluster.min_x));
      variant.h = static_cast<double>(whole_side(turned_cluster.max_y - turned_cluster.min_y));
    }

    for (std::size_t p = 0; p < request.parts.size(); ++p) {
      if (stop_requested(stop)) return std::unexpected(stopped_text());
      const cv::Part& part = request.parts[p];
      const Bitmap& source = cluster->bitmaps[p];
      const double w = static_cast<double>(part.w);
      const double h = static_cast<double>(part.h);
      // Offsets count from the cluster's own corner, so they are never negative and the placement
      // below does not depend on where the cluster lay.
      const double px = part.x - cluster->min_x;
      const double py = part.y - cluster->min_y;

      Bitmap out;
      if (quarter) {
        out.w = k % 2 == 0 ? part.w : part.h;
        out.h = k % 2 == 0 ? part.h : part.w;
      } else {
        // Sized about the part's own centre, as in turn_sampled; where the part lies in the
        // cluster matters only for its placement.
        const TurnedBox own = rotated_rect_bounds(0, 0, w, h, w / 2, h / 2, angle.c, angle.s);
        out.w = whole_side(own.max_x - own.min_x);
        out.h = whole_side(own.max_y - own.min_y);
      }
      // Checked before the cells are allocated. Sampled turns can make a side longer than the
      // source's, by up to a factor of about 1.41, so the side limit is needed again here.
      output_pixels = saturating_add(output_pixels, saturating_mul(out.w, out.h));
      if (out.w > kMaxSide || out.h > kMaxSide || output_pixels > kMaxOutputPixels) return std::unexpected(kWorkLimit);
      // The drawing functions write only ones, so the cells must start at zero.
      out.cells.assign(out.w * out.h, 0);
      auto drawn = quarter ? turn_quarter(source, k, out, stop) : turn_sampled(source, angle.c, angle.s, out, stop);
      if (!drawn) return std::unexpected(drawn.error());
      auto runs = bitmap_runs(out, output_runs, stop);
      if (!runs) return std::unexpected(runs.error());

      cv::VariantPart placed{0, 0, out.w, out.h, std::move(*runs)};
      if (quarter) {
        // The part's new top left corner inside the turned cluster. With W = 10, H = 6 and a 4 × 2
        // part at (1, 3), k = 1 gives (6 - 3 - 2, 1) = (1, 1), k = 2 gives (5, 1) and k = 3 gives
        // (3, 5).
        switch (k) {
          case 0: placed.x = px, placed.y = py; break;
          case 1: placed.x = H - py - h, placed.y = px; break;
          case 2: placed.x = W - px - w, placed.y = H - py - h; break;
          default: placed.x = py, placed.y = W - px - w; break;
        }
      } else {
        // Here the part turns about the cluster's centre, which moves it to its place among the
        // others. Its shape is the one drawn above, and rounding to whole pixels may shift it by
        // up to half a pixel on each axis.
        const TurnedBox turned_part = rotated_rect_bounds(px, py, w, h, W / 2, H / 2, angle.c, angle.s);
        placed.x = round_half_up(turned_part.min_x - turned_cluster.min_x);
        placed.y = round_half_up(turned_part.min_y - turned_cluster.min_y);
      }
      variant.parts.push_back(std::move(placed));
    }
    variants.push_back(std::move(variant));
  }
  // A stop raised during the last steps still wins over the finished result.
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  return variants;
}

}  // namespace brennholt::raster
