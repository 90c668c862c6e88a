// Speed of the two-dimensional check of contiguity selections, whose last step is an
// exponential depth-first search. Selections of 20, 40 and 60 items in a 100 × 100 bin:
// "perfect" cuts the bin into n rectangles at random (every unit full, so packable), "shifted"
// moves one item of such a cut by one unit along x (then some unit overflows), and "random"
// draws items whose heights keep every unit within the bin height, as a master hands them over
// (packable or not, and the search must find out).
// Each call has a 10 s limit; the counters give the share of calls that ended with each status.

#include "rectangle/benders_contiguity/contiguity_check.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using packing::Length;
using packing::rectangle::onedimensional_contiguity::check_contiguity_selection;
using packing::rectangle::onedimensional_contiguity::IntervalItem;

constexpr Length kWidth = 100;
constexpr Length kHeight = 100;
constexpr int kSelectionsPerSize = 10;

struct Box {
    Length x, y, lx, ly;
};

// Splits the largest box at a random point until there are n boxes.
std::vector<IntervalItem> perfect_selection(int n, std::mt19937_64& generator)
{
    std::vector<Box> boxes = {{0, 0, kWidth, kHeight}};
    while (static_cast<int>(boxes.size()) < n) {
        const auto largest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.lx * a.ly < b.lx * b.ly;
        });
        Box box = *largest;
        const bool along_x = box.lx >= 2 && (box.ly < 2 || std::bernoulli_distribution(0.5)(generator));
        if (along_x) {
            const Length cut = std::uniform_int_distribution<Length>(1, box.lx - 1)(generator);
            *largest = {box.x, box.y, cut, box.ly};
            boxes.push_back({box.x + cut, box.y, box.lx - cut, box.ly});
        } else {
            const Length cut = std::uniform_int_distribution<Length>(1, box.ly - 1)(generator);
            *largest = {box.x, box.y, box.lx, cut};
            boxes.push_back({box.x, box.y + cut, box.lx, box.ly - cut});
        }
    }
    std::shuffle(boxes.begin(), boxes.end(), generator);
    std::vector<IntervalItem> items;
    for (const Box& box : boxes)
        items.push_back({box.x, box.lx, box.ly});
    return items;
}

std::vector<IntervalItem> shifted_selection(int n, std::mt19937_64& generator)
{
    std::vector<IntervalItem> items = perfect_selection(n, generator);
    for (IntervalItem& item : items) {
        if (item.position + item.length < kWidth) {
            ++item.position;
            break;
        }
    }
    return items;
}

// Random intervals and heights, each kept only while every unit stays within the bin height;
// sides up to twice the side of a square of 80 % of the bin area shared by n. A draw that
// gets stuck starts over.
std::vector<IntervalItem> random_selection(int n, std::mt19937_64& generator)
{
    const auto side = static_cast<Length>(2 * std::sqrt(0.8 * kWidth * kHeight / n));
    for (;;) {
        std::vector<Length> load(kWidth, 0);
        std::vector<IntervalItem> items;
        for (int attempt = 0; attempt < 10000 && static_cast<int>(items.size()) < n; ++attempt) {
            const Length length = std::uniform_int_distribution<Length>(2, side)(generator);
            const Length position = std::uniform_int_distribution<Length>(0, kWidth - length)(generator);
            const Length height = std::uniform_int_distribution<Length>(2, side)(generator);
            bool fits = true;
            for (Length u = position; u < position + length; ++u)
                fits = fits && load[static_cast<std::size_t>(u)] + height <= kHeight;
            if (!fits)
                continue;
            for (Length u = position; u < position + length; ++u)
                load[static_cast<std::size_t>(u)] += height;
            items.push_back({position, length, height});
        }
        if (static_cast<int>(items.size()) == n)
            return items;
    }
}

enum class Kind { Perfect, Shifted, Random };

void run(benchmark::State& state, Kind kind)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937_64 generator(static_cast<std::uint64_t>(n));
    std::vector<std::vector<IntervalItem>> selections;
    for (int k = 0; k < kSelectionsPerSize; ++k)
        selections.push_back(kind == Kind::Perfect   ? perfect_selection(n, generator)
                             : kind == Kind::Shifted ? shifted_selection(n, generator)
                                                     : random_selection(n, generator));
    std::int64_t calls = 0;
    std::int64_t statuses[3] = {0, 0, 0};
    for (auto _ : state) {
        opttools::Timer timer;
        timer.time_limit = 10;
        const auto result = check_contiguity_selection(kWidth, kHeight, selections[static_cast<std::size_t>(calls % kSelectionsPerSize)], timer);
        ++statuses[result.status];
        ++calls;
        benchmark::DoNotOptimize(result.y.data());
    }
    state.counters["feasible"] = static_cast<double>(statuses[0]) / static_cast<double>(calls);
    state.counters["infeasible"] = static_cast<double>(statuses[1]) / static_cast<double>(calls);
    state.counters["interrupted"] = static_cast<double>(statuses[2]) / static_cast<double>(calls);
}

void BM_CheckPerfectSelection(benchmark::State& state) { run(state, Kind::Perfect); }
void BM_CheckShiftedSelection(benchmark::State& state) { run(state, Kind::Shifted); }
void BM_CheckRandomSelection(benchmark::State& state) { run(state, Kind::Random); }

BENCHMARK(BM_CheckPerfectSelection)->Arg(20)->Arg(40)->Arg(60)->Iterations(kSelectionsPerSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckShiftedSelection)->Arg(20)->Arg(40)->Arg(60)->Iterations(kSelectionsPerSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckRandomSelection)->Arg(20)->Arg(40)->Arg(60)->Iterations(kSelectionsPerSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
