#pragma once
// PRE-FILL host windows: for each rotated variant of a cluster, the ranges of sheet positions
// at which the variant's box lies inside the box of one of the host's hole components. The
// same pass keeps the component the cluster came closest to (a near miss, for the fine pass)
// and opens one whole-host window for a multi-part cluster that fits no single hole.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/prefill_answer_records.hpp"
#include "records/prefill_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxWindowFrameSide = 32768;
inline constexpr std::size_t kMaxWindowFrameCells = 50'000'000;
inline constexpr std::size_t kMaxWindowComponents = 100'000;
inline constexpr std::size_t kMaxWindowVariants = 720;
inline constexpr std::size_t kMaxWindowPairs = 5'000'000;
inline constexpr double kMaxWindowVariantSide = 32768;
inline constexpr std::string_view kInvalidWindowRequest = "Invalid PRE-FILL window request";
inline constexpr std::string_view kInvalidWindowVariant = "Invalid PRE-FILL variant";
inline constexpr std::string_view kInvalidWindowComponent = "Invalid PRE-FILL component";

using models::prefill_windows::WindowsResult;

// One answer per variant, in order. Stop: "RARO DODI stopped".
std::expected<std::vector<WindowsResult>, std::string> find_prefill_host_windows(
    const models::prefill_windows::Request& request, const CancelFlag& stop);

// One window over the whole host frame per variant whose box fits the frame; no checks.
std::vector<WindowsResult> whole_host_windows(std::span<const models::prefill_windows::Variant> variants,
                                              std::size_t dw, std::size_t dh, double hx0, double hy0);

// The near miss of a variant at component `comp` with its overflow and ratio.
models::prefill::NearMiss build_window_near_miss(const models::prefill_windows::Request& request,
                                                 const models::prefill_windows::Variant& variant,
                                                 const models::prefill::Component& comp, double overflow, double ratio);

}  // namespace brennholt::raster
