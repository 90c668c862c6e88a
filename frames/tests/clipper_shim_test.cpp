#include "frames/clipper_shim.hpp"

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "frames/frame_boolean.hpp"

namespace brennholt::frames {
namespace {

// A star of `points` tips around (cx, cy), in micrometres, as flat coordinates.
std::vector<std::int64_t> star(int points, double cx, double cy, double outer, double inner, double turn = 0) {
  std::vector<std::int64_t> flat;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = turn + std::numbers::pi * i / points;
    const double r = i % 2 == 0 ? outer : inner;
    flat.push_back(std::llround(cx + r * std::cos(a)));
    flat.push_back(std::llround(cy + r * std::sin(a)));
  }
  return flat;
}

struct Counting {
  std::uint64_t polls = 0;
};
std::int32_t count_polls(void* context) {
  ++static_cast<Counting*>(context)->polls;
  return 0;
}

std::vector<std::vector<std::int64_t>> contours(const ClipResult* result) {
  std::vector<std::vector<std::int64_t>> out;
  for (std::size_t p = 0; p < clip_result_path_count(result); ++p) {
    auto& path = out.emplace_back();
    for (std::size_t i = 0; i < clip_result_path_len(result, p); ++i) {
      std::int64_t x = 0, y = 0;
      clip_result_point(result, p, i, &x, &y);
      path.push_back(x);
      path.push_back(y);
    }
  }
  return out;
}

// The library's sweep must poll through both hooks: if a later build of the library binds
// these calls inside itself, cancellation would silently stop working, and this fails.
TEST(ClipperShim, TheSweepPollsBothHooksAndTheResultIsUnchanged) {
  const auto a = star(100, 0, 0, 100'000, 40'000);
  const auto b = star(100, 30'000, 10'000, 100'000, 40'000, 0.013);
  const std::size_t counts[] = {200};
  const std::size_t other[] = {200};

  ClipResult* plain = clip_paths_cancellable(a.data(), counts, 1, b.data(), other, 1, 1, 1, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  const ClipPolls before = clip_polls_on_this_thread();
  Counting counting;
  ClipResult* polled = clip_paths_cancellable(a.data(), counts, 1, b.data(), other, 1, 1, 1, count_polls, &counting);
  ASSERT_NE(polled, nullptr);
  const ClipPolls after = clip_polls_on_this_thread();
  EXPECT_GT(after.scanbeams - before.scanbeams, 0u);
  EXPECT_GT(after.intersections - before.intersections, 0u);
  // Two polls per path added and one at the end, beside the sweep's.
  EXPECT_EQ(counting.polls, after.scanbeams - before.scanbeams + after.intersections - before.intersections + 3);
  EXPECT_EQ(contours(polled), contours(plain));
  EXPECT_EQ(clip_result_node_total(polled), clip_result_node_total(plain));
  EXPECT_GT(clip_result_path_count(plain), 0u);
  clip_result_free(plain);
  clip_result_free(polled);
  // Without a callback the hooks only forward.
  ClipResult* again = clip_paths_cancellable(a.data(), counts, 1, b.data(), other, 1, 1, 1, nullptr, nullptr);
  EXPECT_EQ(clip_polls_on_this_thread().scanbeams, after.scanbeams);
  clip_result_free(again);
}

TEST(ClipperShim, ANonZeroCallbackAbandonsTheOperation) {
  const auto a = star(100, 0, 0, 100'000, 40'000);
  const std::size_t counts[] = {200};
  int polls_left = 5;
  auto stop_after = [](void* context) -> std::int32_t { return --*static_cast<int*>(context) < 0 ? 1 : 0; };
  EXPECT_EQ(clip_paths_cancellable(a.data(), counts, 1, a.data(), counts, 1, 1, 0, stop_after, &polls_left), nullptr);
  EXPECT_NO_THROW(check_clip_cancel());  // the slot is cleared on the way out
  // An empty operation is an empty result, not a failure.
  ClipResult* empty = clip_paths_cancellable(nullptr, nullptr, 0, nullptr, nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(clip_result_path_count(empty), 0u);
  EXPECT_EQ(clip_result_node_total(empty), 0u);
  clip_result_free(empty);
}

// Two large self-crossing stars: a union long enough to be stopped from another thread.
Rings crossing_stars(int tips) {
  auto ring = [tips](double cx, double turn) {
    Ring r;
    // Each vertex joins one nearly opposite: every edge crosses most of the others.
    const int n = 2 * tips + 1;
    for (int i = 0; i < n; ++i) {
      const double a = turn + 2 * std::numbers::pi * (static_cast<double>(i) * tips) / n;
      r.push_back({cx + 500 * std::cos(a), 500 * std::sin(a)});
    }
    return r;
  };
  return {ring(0, 0), ring(200, 0.01)};
}

TEST(ClipperShim, AStopFromAnotherThreadEndsAUnionAtThePollItMeets) {
  const Rings stars = crossing_stars(400);
  std::atomic<bool> stop{false};
  FrameWorkBudget budget(stop);
  std::thread stopper([&] {
    while (budget.counter() < 20'000) std::this_thread::yield();
    stop = true;
  });
  const ClipPolls before = clip_polls_on_this_thread();
  auto result = frame_boolean(stars, {}, BooleanOperation::union_of, false, budget);
  stopper.join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "stopped");
  // One step on entry, two per input point, then one per poll: the two paths, then the sweep's.
  const ClipPolls after = clip_polls_on_this_thread();
  EXPECT_EQ(budget.counter(), 1 + 2 * 1602 + 2 + (after.scanbeams - before.scanbeams) +
                                  (after.intersections - before.intersections));

  // A counter preset near the limit: the sweep's polls take it past.
  std::atomic<bool> running{false};
  FrameWorkBudget near(running, kFrameWorkLimit - 5'000);
  EXPECT_EQ(frame_boolean(stars, {}, BooleanOperation::union_of, false, near).error(), "Frame drilling work limit");
  EXPECT_EQ(near.counter(), kFrameWorkLimit + 1);
}

}  // namespace
}  // namespace brennholt::frames
