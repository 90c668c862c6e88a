/*
 * Computes the duals at which columns are priced, pulled from the master's duals towards a
 * stability centre to damp their swings. compute_separation_point() blends the two by a factor
 * that shrinks with each attempt and may bend the direction towards the last subgradient. update()
 * derives that subgradient from row activities and adapts the factor for later pricings. Vectors
 * are indexed by model row, but only kept rows take part.
 */
#include "rectangle/columngeneration/detail/dual_smoothing.hpp"

#include <algorithm>
#include <cmath>

namespace columngeneration::detail {

// With all vectors at zero, the first point is a plain blend of the duals with the origin, and the
// zero subgradient rules out a directional step.
DualSmoothing::DualSmoothing(const ColumnGenerationParameters& parameters, const std::vector<std::int64_t>& kept_rows,
                             std::size_t number_of_rows)
    : parameters_(parameters),
      kept_rows_(kept_rows),
      alpha_(parameters.static_wentges_smoothing_parameter),
      separation_point_(number_of_rows, 0.0),
      stability_centre_(number_of_rows, 0.0),
      subgradient_(number_of_rows, 0.0)
{
}

double DualSmoothing::norm(const std::vector<double>& vector) const
{
    double sum = 0;
    for (const std::int64_t row : kept_rows_)
        sum += vector[static_cast<std::size_t>(row)] * vector[static_cast<std::size_t>(row)];
    return std::sqrt(sum);
}

double DualSmoothing::distance(const std::vector<double>& vector_1, const std::vector<double>& vector_2) const
{
    double sum = 0;
    for (const std::int64_t row : kept_rows_) {
        const double difference = vector_1[static_cast<std::size_t>(row)] - vector_2[static_cast<std::size_t>(row)];
        sum += difference * difference;
    }
    return std::sqrt(sum);
}

SmoothingUsed DualSmoothing::compute_separation_point(const std::vector<double>& duals, std::int64_t iteration,
                                                      std::int64_t attempt)
{
    SmoothingUsed used;
    // Each further attempt moves the point by 1 - α towards the duals, until it reaches them.
    used.beta = std::max(0.0, 1.0 - static_cast<double>(attempt) * (1.0 - alpha_) - 1e-6);
    used.rho = parameters_.static_directional_smoothing_parameter;
    const double subgradient_norm = norm(subgradient_);
    const double d = distance(duals, stability_centre_);
    // Zero norms are excluded since the directional step divides by both. Later attempts also take
    // the plain blend, so that they end at the duals themselves; used.rho may then be positive
    // although it was not applied.
    const bool wentges_alone = iteration == 1 || subgradient_norm == 0 || d == 0 || attempt > 1
                               || (!parameters_.automatic_directional_smoothing && used.rho == 0);
    if (wentges_alone) {
        for (const std::int64_t row : kept_rows_) {
            const auto r = static_cast<std::size_t>(row);
            separation_point_[r] = used.beta * stability_centre_[r] + (1 - used.beta) * duals[r];
        }
        return used;
    }

    used.directional = true;
    // Example with centre (0, 0), duals (3, 4) and subgradient (0, 2): d is 5, the subgradient
    // point is (0, 5) and the cosine is 20 / 25 = 0.8. With rho 0.8 the directional point is (0.6,
    // 4.8). For beta 0.8 the smoothed point lies at distance 1, so the result is about (0.124,
    // 0.992).
    std::vector<double> smoothed(duals.size(), 0.0);
    std::vector<double> subgradient_point(duals.size(), 0.0);
    for (const std::int64_t row : kept_rows_) {
        const auto r = static_cast<std::size_t>(row);
        smoothed[r] = used.beta * stability_centre_[r] + (1 - used.beta) * duals[r];
        // At distance d from the stability centre in the direction of the subgradient.
        subgradient_point[r] = stability_centre_[r] + d / subgradient_norm * subgradient_[r];
    }
    if (parameters_.automatic_directional_smoothing) {
        // Cosine of the angle between the subgradient direction and the direction of the duals.
        double product = 0;
        for (const std::int64_t row : kept_rows_) {
            const auto r = static_cast<std::size_t>(row);
            product += (subgradient_point[r] - stability_centre_[r]) * (duals[r] - stability_centre_[r]);
        }
        const double cosine = product / d / distance(subgradient_point, stability_centre_);
        // Clamped to the range 0 to 1: a subgradient pointing away from the duals gets no weight,
        // and rounding cannot push the weight above 1.
        used.rho = cosine >= 1 ? 1.0 : (cosine > 0 ? cosine : 0.0);
    }
    std::vector<double> directional(duals.size(), 0.0);
    for (const std::int64_t row : kept_rows_) {
        const auto r = static_cast<std::size_t>(row);
        directional[r] = (1 - used.rho) * duals[r] + used.rho * subgradient_point[r];
    }
    // The step is rescaled so that the directional part changes its direction and not its length.
    // When the directional point almost coincides with the centre, the division would blow up and
    // the smoothed point is used.
    const double e = distance(directional, stability_centre_);
    const double smoothed_distance = distance(smoothed, stability_centre_);
    for (const std::int64_t row : kept_rows_) {
        const auto r = static_cast<std::size_t>(row);
        // Towards the directional point, as far from the centre as the smoothed point.
        separation_point_[r] = e >= 1e-6 ? stability_centre_[r]
                                               + smoothed_distance / e * (directional[r] - stability_centre_[r])
                                         : smoothed[r];
    }
    return used;
}

// Needs the duals of the same iteration and activities by model row, whereas the bounds are
// indexed by position in kept_rows_.
void DualSmoothing::update(const std::vector<double>& duals, const std::vector<double>& activity,
                           const std::vector<double>& kept_lower_bounds, const std::vector<double>& kept_upper_bounds)
{
    for (std::size_t kept = 0; kept < kept_rows_.size(); ++kept) {
        const auto r = static_cast<std::size_t>(kept_rows_[kept]);
        // Positive below the lower bound, negative above the upper bound, zero between. With
        // bounds 5 and 7, activity 3 gives 2, activity 9 gives -2 and activity 6 gives 0.
        subgradient_[r] = std::max(kept_lower_bounds[kept] - activity[r], 0.0)
                          + std::min(kept_upper_bounds[kept] - activity[r], 0.0);
    }
    if (!parameters_.self_adjusting_wentges_smoothing || distance(separation_point_, stability_centre_) == 0)
        return;
    double s = 0;
    for (const std::int64_t row : kept_rows_) {
        const auto r = static_cast<std::size_t>(row);
        s += (duals[r] - stability_centre_[r]) * subgradient_[r];
    }
    // A positive product means that the subgradient points towards the duals, so less smoothing is
    // needed: 0.5 drops to 0.4. Otherwise a tenth of the gap to 1 is added, giving 0.55. The cap
    // at 0.99 lets the attempts reach the duals, at the latest on attempt 100.
    if (s > 0)
        alpha_ = std::max(alpha_ - 0.1, 0.0);
    else
        alpha_ = std::min(alpha_ + 0.1 * (1 - alpha_), 0.99);
}

}  // namespace columngeneration::detail
