/*
 * Converts a solution into the output document's structure, walking the snapshot's placed items
 * and restating each placement for the shape as the input gave it, in degrees.
 */
#include "tivver/io/export_solution.hpp"

#include "tivver/geometry/transformation.hpp"
#include "tivver/io/angle_units.hpp"
#include "tivver/layout/layout.hpp"

namespace tivver {

ExtSPSolution export_solution(const layout::SPInstance& instance,
                              const layout::SPSolution& solution,
                              std::chrono::steady_clock::time_point start) {
  const layout::LayoutSnapshot& snapshot = solution.layout_snapshot;
  ExtSPSolution result;
  result.strip_width = solution.strip.width();
  result.layout.container_id = snapshot.container.id;
  result.layout.placed_items.reserve(snapshot.placed_items.size());
  snapshot.placed_items.for_each([&](layout::PlacedItemKey, const layout::PlacedItem& placed) {
    const layout::Item& item = instance.item(placed.item_id);
    // The transformation that carries the shape as given in the input onto its place.
    const geometry::DTransformation drawn =
        geometry::d_transformation_compose(item.shape_orig->pre_transform, placed.dt);
    result.layout.placed_items.push_back(ExtPlacedItem{
        placed.item_id,
        ExtTransformation{drawn.rotation * kDegreesPerRadian,
                          ExtPoint{drawn.translation.x, drawn.translation.y}}});
  });
  result.layout.density =
      layout::layout_density(snapshot.placed_items, snapshot.container, instance);
  result.density = layout::solution_density(solution, instance);
  const auto elapsed = solution.time_stamp - start;
  // The sign is tested before the cast because a negative count of seconds would wrap to a huge
  // unsigned number. Fractions are cut off: 1.9 s gives 1.
  result.run_time_sec =
      elapsed.count() > 0
          ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count())
          : 0;
  return result;
}

}  // namespace tivver
