#pragma once
// Rotated copies of a cluster of part rasters (a part with smaller parts fixed in its holes,
// or a single part): every part turns about the cluster's centre, its raster is resampled and
// its place inside the turned cluster computed. Quarter turns move pixels exactly; any other
// angle samples the nearest source pixel.

#include <expected>
#include <string>
#include <vector>

#include "records/cluster_variant_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

// The box of a rectangle (left, top, width, height) turned about (cx, cy) by (c, s), with y
// pointing down so that a positive angle turns clockwise on screen.
struct TurnedBox {
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
};
TurnedBox rotated_rect_bounds(double left, double top, double width, double height, double cx, double cy, double c,
                              double s);

// One variant per requested angle, in request order.
std::expected<std::vector<models::cluster_variants::Variant>, std::string> build_cluster_variants(
    const models::cluster_variants::Request& request, const CancelFlag& stop);

}  // namespace brennholt::raster
