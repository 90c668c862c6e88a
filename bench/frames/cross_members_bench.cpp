// Benchmarks of the cross members (registered into brennholt_frames_bench):
//  - a brace plan behind 99 letters whose candidate pool holds exactly 512 braces, so that
//    the spacing programme takes its full 98 × 512 × 511 / 2 ≈ 12.8 million steps and
//    chooses 99 structural braces; target: under 1 s;
//  - the members mode for 100 letters × 102 connections × 2,001 pins (refused by the
//    request's 500,000 input points before any work), for the same 100 letters with as many
//    pins a member as the input count admits (43), and for 2 letters × 102 connections ×
//    2,001 pins; each to its answer, its work limit or its output limit; target: within 2 s:
//    taskset -c 0,1 brennholt_frames_bench --benchmark_filter='BracePlan|MembersMode'.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bench/frames/lettering.hpp"
#include "frames/brace_plan.hpp"
#include "frames/frame_member_candidates.hpp"

namespace {

using namespace brennholt;
namespace braces = models::frame_braces;
namespace rails = models::frame_rails;

constexpr double kLeft = 1000;       // the lettering's left edge
constexpr double kPitch = 100;       // slab letters side by side
constexpr int kSlabs = 99;
constexpr double kWidth = 10;        // profile

models::Polyline rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The x positions the plan offers to its pool besides the letters' extra ones (the grid, the
// ideal bay positions and the letters' centres), as the plan computes them.
std::vector<double> offered_positions(double left_post, double right_post, std::size_t bays) {
  const std::size_t n = bays - 1;
  std::vector<double> xs;
  const double lo = left_post + 2 * kWidth, hi = right_post - 2 * kWidth;
  const std::size_t grid = std::min<std::size_t>(20 * n + 60, 240);
  for (std::size_t i = 0; i <= grid; ++i) xs.push_back(lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(grid));
  for (std::size_t l = 1; l <= n; ++l)
    xs.push_back(left_post + static_cast<double>(l) * (right_post - left_post) / static_cast<double>(bays));
  for (int i = 0; i < kSlabs; ++i) xs.push_back(kLeft + kPitch * i + kPitch / 2);
  return xs;
}

// 99 slabs side by side behind rails at 0 and 200; every vertical brace between the side
// posts is hidden and holds a slab, and the slabs' near-vertical strokes fill the pool up to
// 512 distinct positions.
braces::Request brace_plan_request() {
  braces::Request request;
  request.mode = "plan";
  const double right = kLeft + kPitch * kSlabs;
  auto& shape = request.shape;
  shape.rows = {0, 200};
  shape.width = kWidth;
  shape.rail_ends = {{kLeft - 20, right + 20}, {kLeft - 20, right + 20}};
  shape.bounds = {kLeft, -50, right - kLeft, 300};
  const double left_post = kLeft - 20 + kWidth / 2, right_post = right + 20 - kWidth / 2;
  shape.connections = {{{{left_post, 0}, {left_post, 200}}}, {{{right_post, 0}, {right_post, 200}}}};
  shape.connection_ids = {"side-left", "side-right"};
  request.settings = braces::Settings{4, 1, 50};
  request.frame = {kWidth, 0, 0, kPitch, 10'000, {}};
  const std::size_t bays = kSlabs + 1;
  std::vector<double> taken = offered_positions(left_post, right_post, bays);
  std::ranges::sort(taken);
  taken.erase(std::unique(taken.begin(), taken.end(), [](double a, double b) { return b - a <= 0.1; }), taken.end());
  std::vector<std::vector<double>> extra(kSlabs);
  for (double x = kLeft + 7.3; taken.size() < frames::kMaxBracePool; x += 17.9) {
    const auto next = std::ranges::lower_bound(taken, x);
    if ((next != taken.end() && *next - x <= 0.11) || (next != taken.begin() && x - *(next - 1) <= 0.11)) continue;
    taken.insert(next, x);
    extra[static_cast<std::size_t>((x - kLeft) / kPitch)].push_back(x);
  }
  for (int i = 0; i < kSlabs; ++i) {
    const double x0 = kLeft + kPitch * i;
    request.parts.push_back({i + 1, {x0, -50, kPitch, 300}, {rectangle(x0, -50, x0 + kPitch, 250)}, {}, extra[i]});
  }
  return request;
}

void BM_BracePlanWithAFullPool(benchmark::State& state) {
  const braces::Request request = brace_plan_request();
  std::string outcome;
  std::size_t count = 0, structural = 0;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    frames::FrameWorkBudget budget(stop);
    auto plan = frames::place_frame_braces(request, budget);
    outcome = plan ? "answer" : plan.error();
    count = plan ? plan->size() : 0;
    structural = plan ? std::ranges::count_if(*plan, [](const braces::Brace& b) { return b.other_keys.contains("structural"); }) : 0;
    steps = budget.counter();
    benchmark::DoNotOptimize(plan);
  }
  if (outcome != "answer") state.SkipWithError(outcome.c_str());
  state.counters["braces"] = static_cast<double>(count);
  state.counters["structural"] = static_cast<double>(structural);
  state.counters["work_steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_BracePlanWithAFullPool)->Unit(benchmark::kMillisecond)->UseRealTime();

// `letters` copies of the lettering's H, O, L and T in turn, 120 mm apart, behind rails at
// 60 and 120 with two side posts and 100 braces; every member carries `pins` drilling
// positions along its whole length; with `overlapping` only the members whose strip overlaps
// the letter's box have pins, and with `beside` the pins lie 30 mm beside the member between
// the rails, in no bar, so that the bar test of every pin runs through all the bars.
enum class Pins { along, overlapping, beside };

rails::MembersRequest members_request(int letters, std::size_t pins, Pins where) {
  const std::vector<bench::FrameLetter> lettering = bench::lettering_letters();
  rails::MembersRequest request;
  request.rows = {60, 120};
  request.profile = 20;
  request.diameter = 4;
  request.edge = 1;
  request.frame_edge = 2;
  request.step = 50;
  request.minimum = 10;
  request.features = true;
  const double x0 = lettering.front().box.x - 30;
  const double x1 = x0 + 120.0 * letters + 60;
  request.shape = {rectangle(x0 - 10, 50, x1 + 10, 130)};
  request.bars = {rectangle(x0 - 10, 50, x1 + 10, 70), rectangle(x0 - 10, 110, x1 + 10, 130)};
  std::vector<rails::Member> members;
  for (int k = 0; k < 102; ++k) {
    const double x = k == 0 ? x0 : k == 1 ? x1 : x0 + (x1 - x0) * (k - 1) / 101.0;
    rails::Member member{{x, 60}, {x, 120}, rectangle(x - 10, 60, x + 10, 120), {}, false};
    for (std::size_t p = 0; p < pins; ++p) {
      const double at = 60.0 * static_cast<double>(p) / static_cast<double>(std::max<std::size_t>(pins - 1, 1));
      if (where == Pins::beside) member.pins.push_back({x + 30, 75 + at / 2, {{"axisPositionMm", at}, {"offAxis", false}}});
      else member.pins.push_back({x, 60 + at, {{"axisPositionMm", at}, {"offAxis", false}}});
    }
    request.bars.push_back(member.poly);
    members.push_back(std::move(member));
  }
  for (int i = 0; i < letters; ++i) {
    const bench::FrameLetter& letter = lettering[static_cast<std::size_t>(i) % lettering.size()];
    const double dx = lettering.front().box.x + 120.0 * i - letter.box.x;
    rails::MemberItem item;
    item.polys = letter.polys;
    for (auto& ring : item.polys)
      for (auto& p : ring) p.x += dx;
    item.lines = letter.lines;
    for (auto& line : item.lines) {
      for (auto& p : line.points) p.x += dx;
      for (auto& segment : line.segments)
        for (auto& p : segment.p) p.x += dx;
    }
    item.connections = members;
    if (where == Pins::overlapping)
      for (rails::Member& member : item.connections)
        if (member.a.x + 10 < letter.box.x + dx || member.a.x - 10 > letter.box.x + dx + letter.box.width)
          member.pins.clear();
    request.items.push_back(std::move(item));
  }
  return request;
}

void BM_MembersMode(benchmark::State& state) {
  const rails::MembersRequest request =
      members_request(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)), static_cast<Pins>(state.range(2)));
  std::string outcome;
  std::size_t candidates = 0;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    frames::FrameWorkBudget budget(stop);
    auto answer = frames::run_member_candidates(request, budget);
    outcome = answer ? "answer" : answer.error();
    candidates = 0;
    if (answer)
      for (const auto& entry : *answer) {
        for (const auto& row : entry.connections) candidates += row.points.size() + row.extra.size();
        candidates += entry.overhangs.points.size() + entry.overhangs.extra.size() + entry.features->size();
      }
    steps = budget.counter();
    benchmark::DoNotOptimize(answer);
  }
  state.SetLabel(outcome);
  state.counters["candidates"] = static_cast<double>(candidates);
  state.counters["work_steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_MembersMode)
    ->Args({100, 2001, 0})
    ->Args({100, 43, 0})
    ->Args({2, 2001, 0})
    ->Args({100, 31, 1})
    ->Args({100, 43, 2})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
