// Tube cutting of a large job: 5,000 pieces with 1,000 remnants on hand; target under 1 s.
// The pieces are cut from whole stock bars (every bar split into random pieces with their
// kerfs, no offcut), so the least number of stock bars is known; the counters report the
// bars of the plan against it. Remnants are all too short for any piece but the smallest, so
// the comparison stays fair:
//   taskset -c 0,1 brennholt_tubes_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "tubes/tube_packing.hpp"

namespace {

using namespace brennholt;

constexpr double kStock = 6000;
constexpr double kKerf = 3;
constexpr double kTrim = 10;

struct Instance {
  models::tube_pack::Request request;
  std::size_t optimum = 0;  // stock bars that the pieces were cut from
};

// Whole bars cut into 2 to 6 pieces each, until 5,000 pieces, then shuffled.
Instance cut_from_whole_bars(unsigned seed) {
  std::mt19937 random(seed);
  Instance out;
  const double usable = kStock - 2 * kTrim;
  std::vector<double> lengths;
  while (lengths.size() < 5000) {
    const auto count = std::min<std::size_t>(std::uniform_int_distribution<std::size_t>(2, 6)(random), 5000 - lengths.size());
    std::vector<double> weights(count);
    for (double& w : weights) w = std::uniform_real_distribution<double>(1, 5)(random);
    double sum = 0;
    for (double w : weights) sum += w;
    const double material = usable - static_cast<double>(count - 1) * kKerf;
    for (double w : weights) lengths.push_back(std::floor(w / sum * material * 10) / 10);
    ++out.optimum;
  }
  std::ranges::shuffle(lengths, random);
  std::vector<double> remnants(1000);
  for (double& v : remnants) v = std::uniform_real_distribution<double>(30, 60)(random);
  out.request = models::tube_pack::Request{lengths, kStock, kKerf, kTrim, remnants, 500};
  return out;
}

void TubePack5000With1000Remnants(benchmark::State& state) {
  const Instance instance = cut_from_whole_bars(static_cast<unsigned>(state.range(0)));
  std::size_t stock_bars = 0;
  std::size_t unplaced = 0;
  for (auto _ : state) {
    auto plan = tubes::pack_tube_stock(instance.request);
    if (!plan) {
      state.SkipWithError(plan.error().c_str());
      return;
    }
    stock_bars = static_cast<std::size_t>(std::ranges::count_if(plan->bars, [](const auto& b) { return !b.is_remnant; }));
    unplaced = plan->unplaced.size();
    benchmark::DoNotOptimize(plan);
  }
  state.counters["stock_bars"] = static_cast<double>(stock_bars);
  state.counters["optimum"] = static_cast<double>(instance.optimum);
  state.counters["unplaced"] = static_cast<double>(unplaced);
}
BENCHMARK(TubePack5000With1000Remnants)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
