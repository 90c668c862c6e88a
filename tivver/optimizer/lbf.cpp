/*
 * Fills the strip greedily, one copy at a time and without backtracking. lbf_construct takes the
 * order from lbf_item_order, hands each index to lbf_place_item and finally lets fit_strip set the
 * width from what was placed. The steps share one LbfBuilder, whose problem and generator carry
 * over from copy to copy, so each placement affects the later searches. A stop request travels
 * back through the return values and the partial layout is dropped, whereas an unusable width is
 * fatal.
 */
#include "tivver/optimizer/lbf.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "tivver/eval/lbf_evaluator.hpp"
#include "tivver/sample/search_placement.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::optimizer {

namespace {

constexpr float kGrowth = 1.2f;
constexpr float kFitMargin = 1.00001f;
constexpr std::string_view kWidthNotPositive = "strip width must be positive";

float checked_width(float width) {
  // The negated comparison rejects NaN along with zero and negative widths.
  if (!(width > 0.0f)) fatal_error(kWidthNotPositive);
  return width;
}

void fit_strip(layout::SPProblem& problem) {
  const layout::PlacedItemTable& placed = problem.layout().placed_items();
  if (placed.empty()) fatal_error("the left-bottom fill placed no item to fit the strip to");
  std::optional<float> right;
  placed.for_each([&](layout::PlacedItemKey, const layout::PlacedItem& item) {
    const float x_max = item.shape->bbox().x_max;
    if (!right || x_max > *right) right = x_max;
  });
  const float offset = problem.strip().shape_modify_config().offset.value_or(0.0f);
  // The offset is added after the margin: a right edge at 50 with an offset of 1 gives 50.0005 + 1
  // = 51.0005.
  problem.change_strip_width(checked_width(*right * kFitMargin + offset));
}

}  // namespace

std::vector<std::size_t> lbf_item_order(const layout::SPInstance& instance,
                                        const std::vector<std::uint64_t>& missing) {
  std::vector<float> keys;
  keys.reserve(instance.items.size());
  for (const layout::ItemDemand& entry : instance.items) {
    const geometry::SimplePolygon& shape = *entry.item.shape_cd;
    keys.push_back(shape.surrogate().convex_hull_area * shape.diameter());
  }
  std::vector<std::size_t> by_key(instance.items.size());
  std::iota(by_key.begin(), by_key.end(), std::size_t{0});
  std::stable_sort(by_key.begin(), by_key.end(),
                   [&keys](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });

  std::vector<std::size_t> order;
  for (const std::size_t index : by_key) {
    if (index >= missing.size()) fatal_error("item index beyond the missing quantities");
    // A missing count of zero adds nothing, so an item whose demand is already met is skipped.
    // Keys 6 and 10 with 2 and 1 copies missing give the order 1, 0, 0.
    order.insert(order.end(), missing[index], index);
  }
  return order;
}

bool lbf_place_item(LbfBuilder& builder, std::size_t item_index, const StopCheck& stop) {
  const layout::Item& item = builder.instance.item(item_index);
  while (true) {
    if (stop_requested(stop)) return false;
    // Built anew on each pass, like the container box below, because widening changes the strip
    // the search has to cover.
    eval::LbfEvaluator evaluator(builder.problem.layout(), item);
    const geometry::Rect container_box = builder.problem.layout().container().outer_cd->bbox();
    const std::optional<eval::EvaluatedSample> found =
        sample::search_placement(item, std::nullopt, evaluator, builder.sample_config,
                                 container_box, builder.generator, stop);
    // A search cut short says nothing about the strip's width.
    if (stop_requested(stop)) return false;
    if (found && found->eval.kind == eval::SampleEvalKind::clear) {
      builder.problem.place_item(item.id, found->dt);
      return true;
    }

    const float width = checked_width(builder.problem.strip().width() * kGrowth);
    builder.problem.change_strip_width(width);
    // This bound ends the loop for an item that fits at no width. Starting from 10, the strip
    // grows to 12 and then 14.4, so a bound of 14 is fatal at the second widening.
    if (!(layout::runaway_width(builder.instance.items) > width)) {
      fatal_error(fmt::format(
          "strip-width is running away (>{:.3f}), item {} does not seem to fit into the strip",
          width, item_index));
    }
  }
}

std::expected<layout::SPProblem, std::string> lbf_construct(layout::SPInstance instance,
                                                            layout::SPProblem problem,
                                                            Xoshiro256PlusPlus generator,
                                                            SampleConfig sample_config,
                                                            const StopCheck& stop) {
  LbfBuilder builder{std::move(instance), std::move(problem), generator, sample_config};
  const std::vector<std::size_t> order =
      lbf_item_order(builder.instance, builder.problem.missing_demand());
  for (std::size_t placed = 0; placed < order.size(); ++placed) {
    if (!lbf_place_item(builder, order[placed], stop)) {
      // The index of the interrupted copy equals the number this fill has finished; copies placed
      // before it started are in neither figure.
      return std::unexpected(fmt::format(fmt::runtime(kLbfStoppedText), placed, order.size()));
    }
  }
  fit_strip(builder.problem);
  return std::move(builder.problem);
}

}  // namespace tivver::optimizer
