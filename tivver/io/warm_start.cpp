#include "tivver/io/warm_start.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "tivver/geometry/float_text.hpp"
#include "tivver/geometry/transformation.hpp"
#include "tivver/io/angle_units.hpp"

namespace tivver {

namespace {

// The placement read from the document, before it meets the item: NaN is refused with the
// texts of the transformation checks. A value beyond the single-precision range reads as
// infinity, from which no rotation matrix or product can be formed.
std::expected<geometry::DTransformation, std::string> checked_document_placement(
    const ExtTransformation& transformation) {
  const float rotation = transformation.rotation * kRadiansPerDegree;
  const float tx = transformation.translation.x;
  const float ty = transformation.translation.y;
  if (std::isnan(rotation)) return std::unexpected(std::string("rotation is NaN"));
  if (std::isnan(tx)) return std::unexpected(std::string("translation.0 is NaN"));
  if (std::isnan(ty)) return std::unexpected(std::string("translation.1 is NaN"));
  if (!std::isfinite(rotation)) return std::unexpected(std::string("cos is NaN"));
  if (!std::isfinite(tx)) return std::unexpected(std::string("translation.0 is not finite"));
  if (!std::isfinite(ty)) return std::unexpected(std::string("translation.1 is not finite"));
  return geometry::DTransformation::create(rotation, {tx, ty});
}

// Each item must be placed exactly as often as its demand: the optimiser only moves the
// copies it is given and never adds or removes one. An empty layout is the one exception: it
// gives the strip's width, and the run constructs every copy in it.
std::expected<void, std::string> check_copies(const layout::SPInstance& instance,
                                              const ExtSPSolution& solution) {
  if (solution.layout.placed_items.empty()) return {};
  const std::size_t item_count = instance.items.size();
  std::vector<std::uint64_t> placed(item_count, 0);
  for (const ExtPlacedItem& copy : solution.layout.placed_items) ++placed[copy.item_id];
  for (std::size_t id = 0; id < item_count; ++id) {
    if (placed[id] != instance.items[id].demand) {
      return std::unexpected(fmt::format("warm start places {} copies of item {}, but its demand is {}",
                                         placed[id], id, instance.items[id].demand));
    }
  }
  return {};
}

}  // namespace

std::expected<layout::SPSolution, std::string> import_warm_start(
    const layout::SPInstance& instance, const ExtSPSolution& solution) {
  layout::SPProblem problem(instance);
  if (!(solution.strip_width > 0.0f)) {
    return std::unexpected(std::string("strip width must be positive"));
  }
  if (!std::isfinite(solution.strip_width)) {
    return std::unexpected(std::string("strip width must be finite"));
  }
  // A width far out of proportion to the height has no strip in single precision.
  layout::Strip strip = instance.strip;
  strip.set_width(solution.strip_width);
  if (auto container = layout::try_strip_container(strip); !container) {
    return std::unexpected(fmt::format("warm start strip width {} cannot be built with height {} ({})",
                                       geometry::float_text(solution.strip_width),
                                       geometry::float_text(strip.height()), container.error()));
  }
  problem.change_strip_width(solution.strip_width);

  std::vector<geometry::DTransformation> placements;
  placements.reserve(solution.layout.placed_items.size());
  for (const ExtPlacedItem& copy : solution.layout.placed_items) {
    auto document_placement = checked_document_placement(copy.transformation);
    if (!document_placement) return std::unexpected(std::move(document_placement.error()));
    if (copy.item_id >= instance.items.size()) {
      return std::unexpected(fmt::format(
          "warm start places item {}, but only items 0 to {} have a positive demand",
          copy.item_id, instance.items.size() - 1));
    }
    placements.push_back(*document_placement);
  }
  if (auto copies = check_copies(instance, solution); !copies) {
    return std::unexpected(std::move(copies.error()));
  }

  for (std::size_t i = 0; i < placements.size(); ++i) {
    const std::uint64_t item_id = solution.layout.placed_items[i].item_id;
    const layout::Item& item = instance.item(item_id);
    // Undo the pre-transform, which centred the item's shape, then apply the document's
    // placement of the shape as given.
    const geometry::Transformation undo_pre =
        geometry::transformation_inverse(geometry::transformation_from_dt(item.shape_orig->pre_transform));
    const geometry::DTransformation placement = geometry::decompose_transformation(
        geometry::transformation_compose(undo_pre, placements[i]));
    if (!std::isfinite(placement.translation.x) || !std::isfinite(placement.translation.y)) {
      return std::unexpected(
          fmt::format("warm start places a copy of item {} beyond the single-precision range",
                      item_id));
    }
    problem.place_item(item_id, placement);
  }
  return problem.save_solution();
}

}  // namespace tivver
