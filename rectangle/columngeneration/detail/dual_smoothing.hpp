#pragma once

#include "rectangle/columngeneration/parameters.hpp"

#include <cstdint>
#include <vector>

namespace columngeneration::detail {

// The smoothing that was used for one pricing attempt.
struct SmoothingUsed {
    double beta = 0;  // Wentges weight of the stability centre
    double rho = 0;   // directional weight
    // The separation point moved towards the subgradient.
    bool directional = false;

    // The separation point is the master's duals themselves.
    bool at_duals() const { return beta == 0 && (!directional || rho == 0); }
};

// Dual price smoothing of one phase of column generation: the pricing solver is asked at a
// separation point between the stability centre (the previous separation point) and the
// master's duals, moved towards a subgradient direction. Vectors span all model rows; sums and
// norms run over the kept rows only.
class DualSmoothing {
public:
    DualSmoothing(const ColumnGenerationParameters& parameters, const std::vector<std::int64_t>& kept_rows,
                  std::size_t number_of_rows);

    // At the start of a pricing step: the last separation point becomes the stability centre.
    void start_pricing_step() { stability_centre_ = separation_point_; }

    // Separation point of attempt `attempt` of the pricing step of iteration `iteration` (both
    // counted from 1).
    SmoothingUsed compute_separation_point(const std::vector<double>& duals, std::int64_t iteration,
                                           std::int64_t attempt);

    const std::vector<double>& separation_point() const { return separation_point_; }

    // After an iteration with entering columns of activity `activity` (per model row), against
    // the residual bounds of the kept rows (in kept order); then the self-adjusting rule.
    void update(const std::vector<double>& duals, const std::vector<double>& activity,
                const std::vector<double>& kept_lower_bounds, const std::vector<double>& kept_upper_bounds);

    double alpha() const { return alpha_; }
    const std::vector<double>& subgradient() const { return subgradient_; }

private:
    double norm(const std::vector<double>& vector) const;
    double distance(const std::vector<double>& vector_1, const std::vector<double>& vector_2) const;

    const ColumnGenerationParameters& parameters_;
    const std::vector<std::int64_t>& kept_rows_;
    double alpha_;
    std::vector<double> separation_point_;
    std::vector<double> stability_centre_;
    std::vector<double> subgradient_;
};

}  // namespace columngeneration::detail
