#include "tivver/io/start_strip.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "tivver/geometry/float_text.hpp"
#include "tivver/sample/uniform_sampler.hpp"

namespace tivver {

namespace {

// A run sets the strip's width between these two, and a strip that can be built at both can
// be built at every width in between: a strip taller than wide loses its pole only when its
// width falls below about one float step of its height, a strip wider than tall only when
// its height falls below one float step of its width, and the separation border inside it
// only narrows as the strip does.
struct WidthRange {
  float narrowest = 0;
  float widest = 0;
};

WidthRange reachable_widths(const layout::Strip& strip, const std::vector<layout::ItemDemand>& items) {
  const float border = 2.0f * strip.shape_modify_config().offset.value_or(0.0f);
  // No copy fits across less than its area over its diameter, and every feasible layout
  // holds the items' area; the exploration and the compression cut only small fractions off
  // a feasible width, far less than the half of the space inside the border kept here.
  float narrowest_item = 0.0f;
  for (const layout::ItemDemand& entry : items) {
    const geometry::SimplePolygon& shape = *entry.item.shape_cd;
    narrowest_item = std::max(narrowest_item, shape.area() / shape.diameter());
  }
  const float narrowest_layout = std::max(strip.width(), narrowest_item + border);
  // The first construction stops one widening (a fifth) beyond the runaway width.
  const float widest = 2.0f * std::max(strip.width(), layout::runaway_width(items));
  return {border + 0.5f * (narrowest_layout - border),
          std::min(widest, std::numeric_limits<float>::max())};
}

std::expected<layout::Container, std::string> container_at(const layout::Strip& strip, float width) {
  layout::Strip trial = strip;
  trial.set_width(width);
  return layout::try_strip_container(trial);
}

std::string item_text(float height, const layout::Item& item) {
  const geometry::Rect& box = item.shape_cd->bbox();
  return fmt::format("strip height {} is out of proportion to item {} ({} x {})", geometry::float_text(height),
                     item.id, geometry::float_text(box.width()), geometry::float_text(box.height()));
}

// An item taller than the strip, named by its outline as supplied: each copy keeps the
// separation from its neighbours and from both edges, so the strip's height less twice the
// separation is what the outline may reach across.
std::string taller_text(const layout::Strip& strip, const layout::Item& item) {
  const geometry::Rect& box = item.shape_orig->shape.bbox();
  const std::string text = fmt::format("item {} ({} x {}) is taller than the strip in every allowed orientation: strip height {}",
                                       item.id, geometry::float_text(box.width()), geometry::float_text(box.height()),
                                       geometry::float_text(strip.height()));
  const float separation = 2.0f * strip.shape_modify_config().offset.value_or(0.0f);
  if (!(separation > 0.0f)) return text;
  return fmt::format("{}, {} of it usable with the item separation {}", text,
                     geometry::float_text(strip.height() - 2.0f * separation), geometry::float_text(separation));
}

// The item whose size is furthest from the height, on a logarithmic scale.
const layout::Item& furthest_item(float height, const std::vector<layout::ItemDemand>& items) {
  const layout::Item* furthest = &items.front().item;
  float furthest_ratio = -1.0f;
  for (const layout::ItemDemand& entry : items) {
    const geometry::Rect& box = entry.item.shape_cd->bbox();
    const float ratio = std::fabs(std::log(height / std::max(box.width(), box.height())));
    if (ratio > furthest_ratio) {
      furthest = &entry.item;
      furthest_ratio = ratio;
    }
  }
  return *furthest;
}

}  // namespace

std::expected<layout::Strip, std::string> start_strip(const layout::Strip& strip,
                                                      const std::vector<layout::ItemDemand>& items,
                                                      bool precise) {
  const float height = strip.height();
  const WidthRange widths = reachable_widths(strip, items);
  const std::string furthest = item_text(height, furthest_item(height, items));
  const auto refused = [&](const std::string& cause) {
    return std::unexpected(fmt::format("{}: no strip of its area can be built ({})", furthest, cause));
  };
  auto widest = container_at(strip, widths.widest);
  if (!widest) return refused(widest.error());

  // The first construction's rule: an item fits when, in one of the orientations it samples,
  // its box leaves room inside the strip's box. Under those orientations the collision shape
  // reaches no further across the strip than the outline and the separation (modify_shape),
  // so exactly the items whose outline is too tall are refused. Tested first: an item taller
  // than the strip is the one refusal its user can mend.
  const geometry::Rect box = widest->outer_cd->bbox();
  for (const layout::ItemDemand& entry : items) {
    if (!sample::UniformSampler::create(box, entry.item, box)) return std::unexpected(taller_text(strip, entry.item));
  }

  if (auto narrowest = container_at(strip, widths.narrowest); !narrowest) return refused(narrowest.error());
  if (!precise) {
    return std::unexpected(fmt::format(
        "{}: its copies are too small for single-precision placements at the strip's coordinates", furthest));
  }

  layout::Strip start = strip;
  if (!container_at(strip, strip.width())) start.set_width(widths.narrowest);
  return start;
}

}  // namespace tivver
