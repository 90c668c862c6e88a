#pragma once
// RARO DODI fresh: lays the items of one job onto one rectangular sheet (or an irregular
// container given by its blocked pixels), greedily and completely, in one pass per call,
// in the item order of its worker. Items that fit nowhere are left out of the plan.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "records/fresh_plan_records.hpp"
#include "records/fresh_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::uint64_t kFreshWorkPerBlock = 1'000'000'000;  // per 64 items
inline constexpr std::uint64_t kFreshMaxWorkBlocks = 8;
inline constexpr std::uint64_t kImprovementPassWork = 1'000'000'000;
inline constexpr std::int64_t kPartialPlanPeriodMs = 160;

// Receives the partial plans of worker 0: the placements so far, the used width and the
// row scans so far.
using PartialPlanSink =
    std::function<void(std::span<const models::fullnest_fresh::Placement>, std::int32_t, std::uint64_t)>;

std::expected<models::fullnest_fresh::FreshPlan, std::string> run_fullnest_fresh(
    models::fullnest_fresh::Request request, const CancelFlag& stop, const PartialPlanSink& partial);

// Σ (x + w / 2) × area over the placements, in list order.
double left_moment(std::span<const models::fullnest_fresh::Placement> placements);

}  // namespace brennholt::raster
