/*
 * Builds a strip from checked dimensions and turns it into the container a layout works in. The
 * default constructor is private and both try_new and set_width refuse a bad value, so a strip's
 * height and width stay positive. A container is derived afresh on each call, through rectangle,
 * outline and modification, and the first step that fails supplies the error text.
 */
#include "tivver/layout/strip.hpp"

#include <bit>
#include <cstdint>

#include "tivver/util/fatal_error.hpp"

namespace tivver::layout {

namespace {

constexpr std::string_view kHeightNotPositive = "strip height must be positive";
constexpr std::string_view kWidthNotPositive = "strip width must be positive";

bool same_cutoff(const std::optional<geometry::NarrowConcavityCutoff>& a,
                 const std::optional<geometry::NarrowConcavityCutoff>& b) {
  // Past this line both cutoffs are present or both are absent, so testing `a` alone is enough
  // before both are dereferenced.
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->max_distance_ratio == b->max_distance_ratio &&
                a->max_area_ratio == b->max_area_ratio);
}

bool same_modification(const geometry::ShapeModifyConfig& a,
                       const geometry::ShapeModifyConfig& b) {
  return a.simplify_tolerance == b.simplify_tolerance && a.offset == b.offset &&
         same_cutoff(a.narrow_concavity_cutoff_limit, b.narrow_concavity_cutoff_limit);
}

}  // namespace

std::expected<Strip, std::string> Strip::try_new(const CDEConfig& cde_config, float height,
                                                 float width,
                                                 const geometry::ShapeModifyConfig& modify) {
  // The negated comparison also refuses NaN, which a test for `height <= 0` would let through.
  if (!(height > 0.0f)) return std::unexpected(std::string(kHeightNotPositive));
  if (!(width > 0.0f)) return std::unexpected(std::string(kWidthNotPositive));
  Strip strip;
  strip.cde_config_ = cde_config;
  strip.height_ = height;
  strip.width_ = width;
  strip.shape_modify_config_ = modify;
  return strip;
}

void Strip::set_width(float width) {
  if (!(width > 0.0f)) fatal_error(kWidthNotPositive);
  width_ = width;
}

bool operator==(const Strip& a, const Strip& b) {
  return a.cde_config_ == b.cde_config_ && a.height_ == b.height_ && a.width_ == b.width_ &&
         same_modification(a.shape_modify_config_, b.shape_modify_config_);
}

std::expected<Container, std::string> try_strip_container(const Strip& strip) {
  const auto rect = geometry::Rect::try_new(0.0f, 0.0f, strip.width(), strip.height());
  if (!rect) return std::unexpected(rect.error());
  auto outline = geometry::SimplePolygon::try_new({{rect->x_min, rect->y_min},
                                                   {rect->x_max, rect->y_min},
                                                   {rect->x_max, rect->y_max},
                                                   {rect->x_min, rect->y_max}});
  if (!outline) return std::unexpected(std::move(outline.error()));
  // Only the width enters the id: 20.0f gives 0x41A00000 at any height. Strips 10 and 12 high and
  // both 20 wide therefore share an id, so equal ids do not prove equal strips; operator== does.
  const std::uint64_t id = std::bit_cast<std::uint32_t>(strip.width());
  return make_container(id, std::move(*outline), strip.shape_modify_config(), {}, strip.cde_config());
}

Container strip_container(const Strip& strip) {
  auto container = try_strip_container(strip);
  if (!container) fatal_error(container.error());
  return std::move(*container);
}

}  // namespace tivver::layout
