/*
 * Picks the largest outline among the candidates, maps it through the matrix, divides by upm and
 * shifts it so that its box starts at zero. Every candidate is checked before one is chosen, so a
 * bad one refuses the request even if it would not have been used. Then the matrix is tested for
 * rigidity, the points are transformed while their bounds are collected, and a second pass
 * subtracts the minimum. The stop flag is polled throughout and ends the work with an error, not a
 * partial result.
 */
#include "nesting/raster/vector_proxy.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace brennholt::raster {
namespace {

using models::ProxyPoint;
using models::vector_proxy::Request;
using models::vector_proxy::VectorProxy;

std::string stopped() { return std::string(kServiceStopped); }

// False for NaN as well, since a comparison with NaN fails, so no separate finiteness test is
// needed where this is used.
bool within(double value, double limit) { return std::fabs(value) <= limit; }

// How far the linear part is from orthonormal columns; a NaN term is passed over.
double rigid_error(const std::array<double, 6>& m) {
  // The squared lengths of both columns against 1, and their dot product against 0. A scale of
  // 1.001 on the first column alone gives about 0.002, far above the limit of 1e-6; a mirrored
  // matrix still gives 0.
  const double terms[] = {std::fabs(m[0] * m[0] + m[1] * m[1] - 1), std::fabs(m[2] * m[2] + m[3] * m[3] - 1),
                          std::fabs(m[0] * m[2] + m[1] * m[3])};
  double error = 0;
  for (const double term : terms)
    if (term > error) error = term;
  return error;
}

}  // namespace

// No precision is passed, so to_chars writes the shortest digits that read back to the same value:
// 1e-7 becomes 0.0000001. With the decimal point the longest text has 1,078 characters, so the
// buffer cannot run out and the error code needs no check.
std::string plain_decimal(double value) {
  // The longest fixed text of a double is a sign, 309 integer digits and 767 fraction digits.
  std::array<char, 1100> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

std::expected<std::optional<VectorProxy>, std::string> build_vector_proxy(const Request& request,
                                                                          const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped());
  if (request.candidates.size() > kMaxVectorProxyCandidates)
    return std::unexpected(std::string(kVectorProxyComponentLimit));
  const auto& m = request.matrix;
  if (!std::isfinite(request.upm) || request.upm <= 0 || request.upm > kMaxVectorProxyValue ||
      !std::all_of(m.begin(), m.end(), [](double v) { return within(v, kMaxVectorProxyValue); }))
    return std::unexpected(std::string(kInvalidVectorProxyTransform));

  std::size_t total = 0;
  std::size_t source_polygons = 0;
  const models::vector_proxy::Candidate* chosen = nullptr;
  for (const auto& candidate : request.candidates) {
    if (stop_requested(stop)) return std::unexpected(stopped());
    // Compares against the room that is left instead of adding first, so the sum cannot wrap
    // around and slip under the limit below.
    if (candidate.points.size() > std::numeric_limits<std::size_t>::max() - total)
      return std::unexpected(std::string(kVectorProxyPointOverflow));
    total += candidate.points.size();
    if (total > kMaxVectorProxyPoints) return std::unexpected(std::string(kVectorProxyPointLimit));
    // An area of 0 is valid here, but such a candidate is neither counted nor chosen.
    if (candidate.points.size() < 3 || !std::isfinite(candidate.area) || candidate.area < 0)
      return std::unexpected(std::string(kInvalidVectorProxyComponent));
    for (std::size_t i = 0; i < candidate.points.size(); ++i) {
      if (stop_due(i, stop)) return std::unexpected(stopped());
      if (!within(candidate.points[i].x, kMaxVectorProxyValue) || !within(candidate.points[i].y, kMaxVectorProxyValue))
        return std::unexpected(std::string(kInvalidVectorProxyCoordinate));
    }
    if (candidate.area > 0) {
      ++source_polygons;
      // The strict comparison keeps the earliest candidate when areas are equal, so the result
      // follows the input order.
      if (chosen == nullptr || candidate.area > chosen->area) chosen = &candidate;
    }
  }
  // Comes before the rigidity test, so a request without a usable outline answers null even if its
  // matrix is scaled.
  if (chosen == nullptr) return std::nullopt;

  const double error = rigid_error(m);
  if (error > kMaxRigidError) return std::unexpected(std::string(kNonRigidTransform) + plain_decimal(error));

  VectorProxy proxy;
  proxy.points.reserve(chosen->points.size());
  double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
  double max_x = -min_x, max_y = -min_x;
  for (std::size_t i = 0; i < chosen->points.size(); ++i) {
    if (stop_due(i, stop)) return std::unexpected(stopped());
    const auto& p = chosen->points[i];
    // The matrix is stored by columns, with the translation in m[4] and m[5]. With an identity
    // linear part, m[4] = 20 and upm = 10, x = 100 becomes (100 + 20) / 10 = 12.
    const double x = (m[0] * p.x + m[2] * p.y + m[4]) / request.upm;
    const double y = (m[1] * p.x + m[3] * p.y + m[5]) / request.upm;
    // All inputs are bounded, but a very small upm can still push the quotient to infinity.
    if (!std::isfinite(x) || !std::isfinite(y)) return std::unexpected(std::string(kInvalidTransformedCoordinate));
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
    proxy.points.push_back(ProxyPoint{x, y});
  }
  // Needs its own pass, because the minimum is known only after every point has been transformed.
  for (std::size_t i = 0; i < proxy.points.size(); ++i) {
    if (stop_due(i, stop)) return std::unexpected(stopped());
    proxy.points[i].x -= min_x;
    proxy.points[i].y -= min_y;
  }
  if (stop_requested(stop)) return std::unexpected(stopped());
  // The shift is kept, so adding it to a point gives back the position before the move.
  proxy.absolute_min_x_mm = min_x;
  proxy.absolute_min_y_mm = min_y;
  proxy.width = max_x - min_x;
  proxy.height = max_y - min_y;
  proxy.source_polygons = source_polygons;
  proxy.point_count = proxy.points.size();
  proxy.rigid_error = error;
  return proxy;
}

}  // namespace brennholt::raster
