#pragma once
// Fine PRE-FILL pairs: which cluster to try in which hole component of its host, at which
// angles, for the fine pass that places clusters at angles other than quarter turns. A pair
// holds the component that suits the candidate best and the angles at which the candidate's
// turned box fits the component's box; the best-scored pairs come first.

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

inline constexpr std::size_t kMaxFinePairs = 1024;
inline constexpr std::size_t kMaxFineHosts = 10'000;
inline constexpr std::size_t kMaxFineCandidates = 50'000;
inline constexpr std::size_t kMaxTriedKeys = 100'000;
inline constexpr std::size_t kMaxFineKeyBytes = 128;
inline constexpr std::size_t kMaxFineAngles = 720;
inline constexpr std::size_t kMaxFineComponents = 100'000;
inline constexpr std::uint64_t kFinePairWork = 100'000'000;
inline constexpr std::string_view kInvalidFinePairRequest = "Invalid fine pair request";
inline constexpr std::string_view kInvalidFinePairHost = "Invalid fine pair host";
inline constexpr std::string_view kFinePairComponentLimit = "Fine pair component limit";
inline constexpr std::string_view kInvalidNearMissComponentCount = "Invalid near-miss component count";
inline constexpr std::string_view kInvalidFinePairComponent = "Invalid fine pair component";
inline constexpr std::string_view kInvalidFinePairCandidate = "Invalid fine pair candidate";
inline constexpr std::string_view kFinePairWorkLimit = "Fine pair work limit";

// At most `maxPairs` rows, best first. Stop: "RARO DODI stopped".
std::expected<std::vector<models::prefill_pairs::PairRow>, std::string> find_prefill_fine_pairs(
    const models::prefill_pairs::Request& request, const CancelFlag& stop);

// At most 720 angles, each finite with 0 ≤ angle < 360 and c, s within 0 to 1 (+1e-12).
bool check_fine_angles(std::span<const models::prefill::Angle> angles);

}  // namespace brennholt::raster
