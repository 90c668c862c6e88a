#include "tivver/collision_detection/evaluation.hpp"

namespace tivver::collision_detection {

std::optional<float> evaluate_placement(const CDE& cde, const geometry::SimplePolygon& reference,
                                        geometry::SimplePolygon& working,
                                        const geometry::DTransformation& dt) {
  const geometry::Transformation t = geometry::transformation_from_dt(dt);

  // Most candidate positions collide deep inside something: the poles and piers, moved on
  // the fly, settle them before the shape itself is posed.
  const geometry::SPSurrogate& surrogate = reference.surrogate();
  for (const geometry::Circle& pole : surrogate.fail_fast_poles()) {
    if (cde.circle_collides({t.apply(pole.center), pole.radius})) return std::nullopt;
  }
  for (const geometry::Edge& pier : surrogate.piers) {
    if (cde.segment_collides({t.apply(pier.start), t.apply(pier.end)})) return std::nullopt;
  }

  working.transform_from(reference, t);
  if (cde.detect_poly_collision(working)) return std::nullopt;
  const geometry::Rect& box = working.bbox();
  const geometry::Point pole = working.poi().center;
  return 10.0f * (box.x_max + pole.x) + (box.y_max + pole.y);
}

}  // namespace tivver::collision_detection
