// The engine against an exact polygon-intersection oracle (Boost.Geometry, in double
// precision) on the benchmark outlines: hazards and probes at random rigid placements, the
// engine's collide/no-collide answers and collected hazard sets compared wherever the oracle
// is clear-cut (the shapes overlap, or are apart by more than the tolerance).

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <random>
#include <set>
#include <string>

// Optimised builds see maybe-uninitialised values inside Boost.Geometry's own templates.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#pragma GCC diagnostic pop

#include "../../geometry/tests/bench_polygons.hpp"
#include "test_shapes.hpp"
#include "tivver/collision_detection/evaluation.hpp"
#include "tivver/geometry/fail_fast/generate_surrogate.hpp"

namespace tivver::collision_detection {
namespace {

namespace bg = boost::geometry;
using BoostPoint = bg::model::d2::point_xy<double>;
using BoostPolygon = bg::model::polygon<BoostPoint, false, true>;
using BoostLine = bg::model::linestring<BoostPoint>;
using BoostMulti = bg::model::multi_polygon<BoostPolygon>;

// The longer side of the box becomes 10, a sixth of the container's width, so up to 30 items leave
// both crowded and empty regions.
constexpr float kItemSize = 10.0f;  // every outline is scaled to this diameter of its box
// Squared, this gives an area of 1e-6, below which an overlap is not taken as a clear collision.
constexpr double kTolerance = 1e-3;  // distances; areas use its square

// The ring type is counter-clockwise and closed, so the first point is appended again at the end
// and the orientation is corrected where needed. With the wrong orientation the areas would come
// out negative. Going from float to double loses nothing, so the oracle sees exactly the engine's
// coordinates.
BoostPolygon boost_polygon(const geometry::SimplePolygon& shape) {
  BoostPolygon polygon;
  for (const geometry::Point& p : shape.points()) bg::append(polygon.outer(), BoostPoint(p.x, p.y));
  bg::append(polygon.outer(), BoostPoint(shape.points()[0].x, shape.points()[0].y));
  bg::correct(polygon);
  return polygon;
}

// Outlines that merely touch share no area and give 0; an intersection in several pieces is
// summed.
double overlap_area(const BoostPolygon& a, const BoostPolygon& b) {
  BoostMulti overlap;
  bg::intersection(a, b, overlap);
  return bg::area(overlap);
}

// Outlines centred on their box and scaled to kItemSize, each with its surrogate.
std::vector<geometry::SimplePolygon> item_shapes() {
  std::vector<geometry::SimplePolygon> shapes;
  for (const auto& bench : geometry::testing::load_bench_polygons()) {
    auto raw = geometry::SimplePolygon::try_new(bench.points);
    if (!raw) continue;
    const geometry::Rect box = raw->bbox();
    // For example, a box of 200 x 50 gets the scale 0.05 and becomes 10 x 2.5.
    const float scale = kItemSize / std::max(box.width(), box.height());
    const geometry::Point mid = geometry::center(box);
    std::vector<geometry::Point> points;
    for (const geometry::Point& p : raw->points()) points.push_back((p - mid) * scale);
    auto shape = geometry::SimplePolygon::try_new(points);
    // Checked again, since the scaled points form a new outline that may be rejected although the
    // raw one was accepted.
    if (!shape) continue;
    // Made from the scaled outline so that its sizes fit, and required because evaluating a
    // placement without a surrogate is fatal.
    auto surrogate = geometry::generate_surrogate(*shape, kDefaultSPSurrogateConfig);
    if (!surrogate) continue;
    shape->set_surrogate(std::move(*surrogate));
    shapes.push_back(std::move(*shape));
  }
  return shapes;
}

enum class Oracle { collides, free, unclear };

// The overlap is asked first, as overlapping shapes have distance 0. What remains between the two
// thresholds, such as shapes that touch or lie 0.0005 apart, is unclear: rounding in the engine's
// floats may decide it either way.
Oracle oracle_item(const BoostPolygon& probe, const BoostPolygon& hazard) {
  if (overlap_area(probe, hazard) > kTolerance * kTolerance) return Oracle::collides;
  if (bg::distance(probe, hazard) > kTolerance) return Oracle::free;
  return Oracle::unclear;
}

// Colliding with the exterior is sticking out of the container.
Oracle oracle_exterior(const BoostPolygon& probe, const BoostPolygon& container) {
  // The part of the probe's area not covered by the container, close to 0 when the probe lies
  // inside.
  const double outside = bg::area(probe) - overlap_area(probe, container);
  if (outside > kTolerance * kTolerance) return Oracle::collides;
  // The distance is measured to the outline as a line, because a probe inside the container
  // polygon would have distance 0 to it. The ring is closed, so the line includes the last side.
  const BoostLine boundary(container.outer().begin(), container.outer().end());
  if (bg::distance(probe, boundary) > kTolerance) return Oracle::free;
  return Oracle::unclear;
}

bool boxes_near(const geometry::Rect& a, const geometry::Rect& b) {
  // Twice the tolerance, so that boxes reported as not near are apart by more than the tolerance
  // even after rounding. Such pairs are free without a costly intersection.
  const float t = static_cast<float>(kTolerance) * 2;
  return a.x_min <= b.x_max + t && b.x_min <= a.x_max + t && a.y_min <= b.y_max + t &&
         b.y_min <= a.y_max + t;
}

struct Counts {
  int collides = 0;
  int free = 0;
  int unclear = 0;
  int near_misses = 0;  // free, though the box of some hazard reaches the probe's
};

TEST(Differential, EngineAgreesWithExactIntersection) {
  const std::vector<geometry::SimplePolygon> shapes = item_shapes();
  if (shapes.empty()) GTEST_SKIP() << "benchmark instances not found";

  const geometry::SimplePolygon container = testing::rectangle(0, 0, 60, 40);
  const BoostPolygon boost_container = boost_polygon(container);
  // Seeded once, outside the loops, so each configuration continues the sequence and gets layouts
  // of its own.
  std::mt19937 random(20240613);
  std::uniform_int_distribution<std::size_t> pick(0, shapes.size() - 1);
  std::uniform_real_distribution<float> angle(0, 2 * std::numbers::pi_v<float>);
  // Centres reach 4 beyond the container while an item extends about 5 from its centre, so
  // placements inside, across the border and wholly outside all occur.
  std::uniform_real_distribution<float> x(-4, 64);
  std::uniform_real_distribution<float> y(-4, 44);
  std::uniform_int_distribution<int> hazard_count(1, 30);

  struct Config {
    std::uint8_t depth;
    std::uint8_t threshold;
  };
  // Depth 0 keeps the whole tree in one leaf. Depth 7 with threshold 4 makes the collecting walks
  // descend as soon as a node holds more than 4 partial edges. The answers must not depend on
  // either setting.
  for (const Config config : {Config{4, 64}, Config{7, 4}, Config{0, 64}}) {
    CDEConfig cde_config = kDefaultCDEConfig;
    cde_config.quadtree_depth = config.depth;
    cde_config.partial_edge_threshold = config.threshold;
    Counts counts;
    for (int layout = 0; layout < 16; ++layout) {
      CDE cde = testing::engine(container, {}, cde_config);
      // The raw pointer stays valid because the engine shares ownership of the outline after the
      // local hazard is gone. These records must therefore not outlive the engine or the
      // registration.
      struct Placed {
        HazardKey key;
        const geometry::SimplePolygon* shape;
        BoostPolygon boost;
      };
      std::vector<Placed> placed;
      const int n = hazard_count(random);
      for (int i = 0; i < n; ++i) {
        // Hazards may overlap each other and the border, so one probe can collide with several at
        // once.
        const Hazard hazard = testing::item_hazard(shapes[pick(random)], static_cast<std::uint64_t>(i),
                                                   {angle(random), {x(random), y(random)}});
        const HazardKey key = cde.register_hazard(hazard);
        placed.push_back({key, hazard.shape.get(), boost_polygon(*hazard.shape)});
      }

      for (int probe_index = 0; probe_index < 150; ++probe_index) {
        const geometry::SimplePolygon& reference = shapes[pick(random)];
        const geometry::DTransformation dt{angle(random), {x(random), y(random)}};
        const geometry::SimplePolygon probe =
            geometry::transform_clone(reference, geometry::transformation_from_dt(dt));
        const BoostPolygon boost_probe = boost_polygon(probe);

        // Pairs of index and version, since the key type defines equality but no order, which the
        // set needs.
        std::set<std::pair<std::uint32_t, std::uint32_t>> expected;
        bool unclear = false;
        bool near = false;
        const Oracle exterior = oracle_exterior(boost_probe, boost_container);
        unclear |= exterior == Oracle::unclear;
        if (exterior == Oracle::collides) {
          expected.insert({cde.exterior_key().index, cde.exterior_key().version});
        }
        for (const Placed& p : placed) {
          if (!boxes_near(probe.bbox(), p.shape->bbox())) continue;
          near = true;
          const Oracle verdict = oracle_item(boost_probe, p.boost);
          // One undecided pair discards the whole probe, even if another hazard clearly collides,
          // because the exact set of hazards could not be compared.
          unclear |= verdict == Oracle::unclear;
          if (verdict == Oracle::collides) expected.insert({p.key.index, p.key.version});
        }
        if (unclear) {
          ++counts.unclear;
          continue;
        }
        expected.empty() ? ++counts.free : ++counts.collides;
        counts.near_misses += expected.empty() && near;

        const std::string where = "depth " + std::to_string(config.depth) + ", layout " +
                                  std::to_string(layout) + ", probe " + std::to_string(probe_index);
        ASSERT_EQ(cde.detect_poly_collision(probe), !expected.empty()) << where;
        // The evaluation places this copy and leaves the reference as it is. A score is expected
        // exactly where the oracle finds nothing.
        geometry::SimplePolygon working = reference;
        ASSERT_EQ(evaluate_placement(cde, reference, working, dt).has_value(), expected.empty())
            << where;
        // Beyond the root square the tree has no nodes, so for a shape that leaves it the
        // walks see only the overlaps inside the square (and the exterior always).
        if (!cde.within_root(probe.bbox())) continue;
        // Comparing whole sets catches hazards that were missed as well as hazards reported
        // without cause, which the yes/no answer cannot show.
        HazardCollector collector;
        cde.collect_poly_collisions(probe, collector);
        std::set<std::pair<std::uint32_t, std::uint32_t>> collected;
        for (const CollectedHazard& h : collector) collected.insert({h.key.index, h.key.version});
        ASSERT_EQ(collected, expected) << where;
      }
    }
    // Both answers must have been exercised well, and few cases left undecided.
    EXPECT_GT(counts.collides, 300) << "depth " << int{config.depth};
    EXPECT_GT(counts.free, 100) << "depth " << int{config.depth};
    EXPECT_GT(counts.near_misses, 50) << "depth " << int{config.depth};
    // Each configuration tries 16 x 150 = 2400 probes, so with the integer division at most 217 of
    // them may be unclear.
    EXPECT_LT(counts.unclear, (counts.collides + counts.free) / 10);
  }
}

}  // namespace
}  // namespace tivver::collision_detection
