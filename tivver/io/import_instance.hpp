#pragma once
// Turns the instance of the input document into the engine's items and strip: every shape
// becomes a cleaned polygon centred on its centroid, grown by half the item separation,
// simplified and given its fail-fast surrogate; orientations become radians; items without
// demand are dropped, and ids, demands, qualities, sizes and the strip are checked.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "tivver/collision_detection/cde_config.hpp"
#include "tivver/io/ext_instance.hpp"
#include "tivver/layout/sp_instance.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver {

// The settings of one import, taken from the engine configuration after the command line.
struct ImportSettings {
  CDEConfig cde;
  std::optional<float> poly_simplification_tolerance;
  std::optional<float> shape_offset;  // half the minimum item separation; absent without one
  std::optional<float> narrow_concavity_cutoff;
  float narrow_concavity_max_area = 0.0f;
};

// Qualities index the drawing's ten quality-zone colours.
inline constexpr std::uint64_t kHighestQuality = 9;
// Every copy is a placed shape in every layout copy the optimiser keeps (one per separator
// worker, plus snapshots), so the totals bound the engine's memory. The overlap tracker of
// each copy holds a pair table of n(n + 1) / 2 entries: about 100 MB at 5,000 copies.
inline constexpr std::uint64_t kMaxItemCopies = 5'000;
inline constexpr std::uint64_t kMaxPlacedVertices = 1'000'000;

// The items are converted in parallel; the instance holds the items with positive demand in
// id order, which must then be 0 to n - 1. The first error found ends the import. `stop` is
// polled between the steps of every item and inside the long ones (simplification, poles);
// when it fires the import fails with the text of the step that did not finish
// (kStoppedStepTexts).
std::expected<layout::SPInstance, std::string> import_instance(const ExtSPInstance& instance,
                                                               const ImportSettings& settings,
                                                               const StopCheck& stop = {});

// One item with its demand (0 included; the instance drops those).
std::expected<layout::ItemDemand, std::string> import_item(const ExtItem& item,
                                                           const ImportSettings& settings,
                                                           const StopCheck& stop = {});

// The steps of an item's import that a stop can cut, as the refusal names them ({} is the
// item's id).
inline constexpr char kImportStoppedText[] = "the import of item {} did not finish";
inline constexpr char kSimplificationStoppedText[] = "the simplification of item {} did not finish";
inline constexpr char kSurrogateStoppedText[] = "the surrogate of item {} did not finish";

}  // namespace tivver
